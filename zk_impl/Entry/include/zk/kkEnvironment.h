// The kernel environment: the process-wide root object behind the root functions. It keeps the
// one session and makes the other root objects on request. It comes in a plain and a journaling
// variant, chosen once by the first root-function call.
#pragma once

#include <qb/xobject.h>
#include <quarnel/kfwd.h>

class kkEnvironment {
public:
    // Shares the process-wide environment's session handle when that environment exists, so a
    // temporary environment hands out the same session; otherwise the handle starts null.
    kkEnvironment();
    virtual ~kkEnvironment();
    kkEnvironment(const kkEnvironment&) = delete;
    kkEnvironment& operator=(const kkEnvironment&) = delete;

    // Each fills the caller's handle and answers it.
    // The one session; while none exists the kernel is started (kkStartKernel), and what that
    // throws reaches the caller with the session handle still null.
    virtual xrchandle<KSession>& GetSession(xrchandle<KSession>& result);
    // A new object on every call; the environment keeps nothing of it.
    virtual xrchandle<KAnalysis>& GetAnalysis(xrchandle<KAnalysis>& result);
    virtual xrchandle<KHlrRenderer>& GetHlrRenderer(xrchandle<KHlrRenderer>& result);
    virtual xrchandle<KTriangulator>& GetTriangulator(xrchandle<KTriangulator>& result);
    virtual xrchandle<KTranslator>& GetTranslator(xrchandle<KTranslator>& result);

private:
    xrchandle<KSession> session_;
};

// Each getter is a journaled call under the root function's name: it runs the plain getter on a
// temporary plain environment and hands out the result's journal proxy.
class kkJournalEnvironment : public kkEnvironment {
public:
    xrchandle<KSession>& GetSession(xrchandle<KSession>& result) override;
    xrchandle<KAnalysis>& GetAnalysis(xrchandle<KAnalysis>& result) override;
    xrchandle<KHlrRenderer>& GetHlrRenderer(xrchandle<KHlrRenderer>& result) override;
    xrchandle<KTriangulator>& GetTriangulator(xrchandle<KTriangulator>& result) override;
    xrchandle<KTranslator>& GetTranslator(xrchandle<KTranslator>& result) override;
};

// The process-wide environment, made by the first call: plain when DISABLE_TALKERNEL_JOURNAL is
// set (to any value, the empty one included) or, the variable being unset, when the base library
// answers KGetQuarnelJournaling() 0; journaling otherwise. The base library is told once
// (NotifySessionCreated). The environment lives until the process ends.
kkEnvironment* kkGetEnvironment();
