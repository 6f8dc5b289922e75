// A first client of the library: everything it uses comes from one header, <quarnel.h>, and two
// libraries, -lquarnel50md -lqBase50md. It reaches the library through the root functions, holds
// objects in reference-counted handles, casts with and without a check, and catches the library's
// typed exceptions.
#include <quarnel.h>

#include <cstdio>

int main() {
    // The first session request starts the kernel; every later one gives the same session.
    xrchandle<KSession> session = KGetSession();
    std::printf("kernel version: %s\n", session->GetKernelVersion().c_str());
    std::printf("session tolerance: %g\n", session->GetLinearTolerance());
    xrchandle<KSession> again = KGetSession();
    std::printf("a second session request gives %s session\n",
                again.GetPtr() == session.GetPtr() ? "the same" : "another");

    // The other root objects are new on every request.
    xrchandle<KAnalysis> analysis = KGetAnalysis();
    xrchandle<KHlrRenderer> renderer = KGetHlrRenderer();
    xrchandle<KTriangulator> triangulator = KGetTriangulator();
    xrchandle<KTranslator> translator = KGetTranslator();
    for (xobject* root :
         {static_cast<xobject*>(analysis.GetPtr()), static_cast<xobject*>(renderer.GetPtr()),
          static_cast<xobject*>(triangulator.GetPtr()), static_cast<xobject*>(translator.GetPtr())})
        std::printf("root object: \"%s\"\n", root->getCipTypeName());

    // Value objects and lists are counted objects too; every object knows its type record, and
    // casts ask it.
    xrchandle<KPoint3DList> points = KPoint3DList::create();
    points->Append(KCreatePoint3D(0.0, 0.0, 0.0));
    points->Append(KCreatePoint3D(1.0, 2.0, 3.0));
    std::printf("a list of %d points seen as a session: %s\n", points->GetCount(),
                KSession::softcast(points.GetPtr()) ? "yes" : "null");

    // Interface errors are exceptions: a tolerance below the smallest one allowed, or a sequence
    // index out of range.
    try {
        session->SetLinearTolerance(1e-9);
    } catch (KXInvalidArg* error) {
        xrcunihandle<xthrowable> held(error); // take over the reference that travelled
        xrcunirelease(error);
        std::printf("SetLinearTolerance(1e-9) refused: argument %d, reason %d\n",
                    error->GetArgIndex(), error->GetReasonCode());
    }
    try {
        points->Get(5);
    } catch (xthrowable* error) {
        xrcunihandle<xthrowable> held(error);
        xrcunirelease(error);
        std::printf("Get(5) refused: %s\n", error->getCipTypeName());
    }
    return 0;
}
