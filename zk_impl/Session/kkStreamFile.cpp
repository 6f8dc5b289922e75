// A client stream copied into a model file of its own (kkStreamFile.h).
#include <zk/kkStreamFile.h>

#include <qb/kfactories.h>
#include <qb/text.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool kkReadStreamBytes(xrchandle<KCStream> stream, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (stream.IsNull())
        return false;
    const int32_t start = stream->GetPos();
    unsigned char block[kkStreamCopySize];
    xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(block, kkStreamCopySize, 0);
    stream->Read(buffer, kkStreamCopySize);
    while (buffer->GetCount() > 0) {
        bytes.insert(bytes.end(), block, block + buffer->GetCount());
        stream->Read(buffer, kkStreamCopySize);
    }
    if (start >= 0)
        stream->SetPos(start);
    return true;
}

kkStreamFile::kkStreamFile(xrchandle<KCStream> stream, const std::string& file_name) {
    std::vector<unsigned char> bytes;
    if (file_name.empty() || !kkReadStreamBytes(stream, bytes))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = base + "/quarnel_stream_XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return;
    folder_ = folder;
    path_ = folder_ + "/" + file_name;
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (out == nullptr)
        return;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written)
        return;
    wide_path_.assign(path_.size() + 1, u'\0');
    strtows(path_.c_str(), wide_path_.data(), wide_path_.size());
    wide_path_.resize(std::char_traits<char16_t>::length(wide_path_.c_str()));
    ok_ = true;
}

kkStreamFile::~kkStreamFile() {
    if (!path_.empty())
        std::remove(path_.c_str());
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
}
