// A client stream that keeps what is written to it as text, for reading back a journal.
#pragma once
#include <stdint.h>

#include <qb/KByteBuffer.h>
#include <qb/KCStream.h>

#include <string>

namespace qb_test {

class TextStream : public virtual KCStream {
public:
    void Read(xrchandle<KByteBuffer> buffer, int32_t) override { buffer->SetCount(0); }
    unsigned char Write(xrchandle<KByteBuffer> buffer) override {
        text.append(reinterpret_cast<const char*>(buffer->GetBuffer()),
                    static_cast<size_t>(buffer->GetCount()));
        return 1;
    }
    int32_t GetPos() override { return static_cast<int32_t>(text.size()); }
    unsigned char SetPos(int32_t) override { return 0; }
    unsigned char DoClose() override { return 1; }
    std::string text;
};

} // namespace qb_test
