// A file-reader plug-in the session's scan accepted: the folder it was found in, the module's
// path, the protocol version it answered, its identity and the file types it declares. The
// module is loaded only while the library talks to it: while this object is made (by the
// scan), and again for each stream it opens.
#pragma once
#include <stdint.h>

#include <set>
#include <string>

#include <qb/kimpl.h>
#include <qb/module.h>
#include <qb/xsequence.h>
#include <quarnel/KQPlugInfo.h>
#include <quarnel/KQPlugInfoList.h>
#include <quarnel/KQPlugStream.h>

class KQPlugStream_i;

// The longest module path an info keeps (bytes, without the terminating zero).
inline constexpr size_t kkQPlugPathMax = 259;

class KQPlugInfo_i : public KCommon_i, public virtual KQPlugInfo {
public:
    // Made while `module` is loaded: asks the module's file types, then its identity; keeps the
    // folder, the version and the path (a path longer than kkQPlugPathMax is kept empty, so
    // that the info opens no stream).
    KQPlugInfo_i(dll_module* module, const xstring& folder, const char* path, int32_t version);
    ~KQPlugInfo_i() override = default;

    KQPlugInfo_i(const KQPlugInfo_i&) = delete;
    KQPlugInfo_i& operator=(const KQPlugInfo_i&) = delete;

    xstring GetLocation() override;
    int32_t GetProtocolVersion() override;
    xstring GetIdentity() override;
    xrchandle<xstringsequence> GetFileTypes() override;

    // The folder text under which the scan found the module.
    const xstring& GetFolder() const { return folder_; }
    // True when one of the declared file types equals `type`.
    bool DeclaresType(const char* type) const;

    // Opens `file` through the plug-in: loads the module, asks "qGetStream" with (`kind`,
    // `file`, `second`); a stream that keeps the module loaded, or null (the module unloaded
    // again) when the path is empty, the module does not load or the plug-in gives no stream.
    KQPlugStream_i* OpenStream(const char* file, const char* second, int32_t kind);

private:
    xstring folder_;
    int32_t version_ = 0;
    xstring identity_;
    std::string location_;
    xrchandle<xstringsequence> file_types_;
};

// The scan state a session keeps: the accepted plug-ins (null before the first folder list),
// the folder list, and the module paths examined since that list was set.
struct kkQPlugState {
    xrchandle<KQPlugInfoList> infos;
    xrchandle<xstringsequence> folders;
    std::set<std::string> scanned;
};

// The protocol version of a loaded module: 1 when it lacks "qGetProtocolVersion", else that
// function's status with the version in *version.
int32_t kkQPlugProtocolVersion(dll_module* module, int32_t* version);

// Scans each folder of `folders` for modules, skipping the library's own modules and paths
// already examined, and appends an info for each module that answers status 0 and a version of
// 0 or more to state.infos (made when null). A folder that cannot be read, a file that is no
// module or a module without the protocol is passed over with a report of the base library's
// file and module layers, never an exception.
void kkScanPlugins(kkQPlugState& state, xrchandle<xstringsequence> folders);

// The plug-ins of the state that declare `type` and whose module still loads, in list order.
xrchandle<KQPlugInfoList> kkFindQPlugsForType(kkQPlugState& state, const char* type);

// Replaces the plug-in state with an empty list and `folders`, and scans them.
void kkSetQPlugFolders(kkQPlugState& state, xrchandle<xstringsequence> folders);

// Opens `file` through the first plug-in declaring its extension that gives a stream; when no
// plug-in declares it the folders are scanned again once, and kernel error 10031 follows when
// still none does. Null when every declaring plug-in refused the file.
xrchandle<KQPlugStream> kkOpenQPlugStream(kkQPlugState& state, const char* file, const char* second,
                                          int32_t kind);
