// The plug-in stream: the bytes of a foreign file as a plug-in module delivers them, both the
// client-visible KQPlugStream and a KCStream the model reader can take. The plug-in hands out an
// opaque stream of its own; this object keeps it, with the module (loaded again for the stream)
// and the module's four stream functions, until it is closed.
//
// Being the library's own object where a client object is expected, it has an implementation
// part, and it makes its journal proxy itself: one KQPlugStream_j, made on the first request and
// answered ever after (while the proxy lives).
#pragma once
#include <stdint.h>

#include <qb/kimpl.h>
#include <qb/module.h>
#include <qb/xsequence.h>
#include <quarnel/KQPlugInfo.h>
#include <quarnel/KQPlugStream.h>

// The data kind of neutral data.
inline constexpr int32_t kkQPlugNeutralData = 3;

class KQPlugStream_i : public KCCommon_i, public virtual KQPlugStream {
public:
    // Every member null or 0: a closed stream of no plug-in.
    KQPlugStream_i();
    // The stream `stream` that the plug-in described by `info` opened for `file` (and `second`,
    // null for none) as data of kind `kind`. Loads the plug-in's module again from the info's
    // location and keeps it loaded; asks the file's last-modified time and version key; looks
    // up the four stream functions. A plug-in without a function leaves what it would give
    // unset.
    KQPlugStream_i(xrchandle<KQPlugInfo> info, const char* file, const char* second, int32_t kind,
                   void* stream);
    // Closes the stream when it is open.
    ~KQPlugStream_i() override;

    KQPlugStream_i(const KQPlugStream_i&) = delete;
    KQPlugStream_i& operator=(const KQPlugStream_i&) = delete;

    // KQPlugStream.
    xrchandle<KQPlugInfo> GetQPlugInfo() override;
    int32_t GetLastModifiedTime() override;
    xrchandle<xintsequence> GetVersionKey() override;
    bool IsNeutralData() override;

    // KCStream. Read fills the buffer from its start with up to `count` bytes (no more than its
    // room) and sets its count to what the plug-in delivered (0 when closed or without a read
    // function). Write writes nothing and answers true. GetPos is -1 when closed or without a
    // position function. SetPos answers true once handed to the plug-in, false when it cannot
    // be. DoClose deletes the plug-in's stream: true, or false when already closed.
    void Read(xrchandle<KByteBuffer> buffer, int32_t count) override;
    unsigned char Write(xrchandle<KByteBuffer> buffer) override;
    int32_t GetPos() override;
    unsigned char SetPos(int32_t position) override;
    unsigned char DoClose() override;

    // The journal proxy: a KQPlugStream_j around this object, made once and kept.
    xobject* kkGetJournalProxy() override;

private:
    using read_fn = int (*)(void* stream, unsigned char* buffer, int32_t count, int32_t* read);
    using get_pos_fn = int (*)(void* stream, int32_t* position);
    using set_pos_fn = int (*)(void* stream, int32_t position);
    using delete_fn = int (*)(void* stream);

    xrchandle<KQPlugInfo> info_;
    int32_t last_modified_ = 0;
    xrchandle<xintsequence> version_key_;
    int32_t kind_ = 0;
    dll_module* module_ = nullptr;
    void* stream_ = nullptr;
    read_fn read_ = nullptr;
    get_pos_fn get_pos_ = nullptr;
    set_pos_fn set_pos_ = nullptr;
    delete_fn delete_ = nullptr;
};
