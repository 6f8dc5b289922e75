// A client stream that keeps what is written to it as text, for reading back a journal; made
// with `raise` set, it throws a kernel error on every write instead.
#pragma once
#include <stdint.h>

#include <qb/KByteBuffer.h>
#include <qb/KCStream.h>
#include <qb/kexceptions.h>

#include <string>

namespace qb_test {

class TextStream : public virtual KCStream {
public:
    explicit TextStream(bool raise = false) : raise_(raise) {}
    void Read(xrchandle<KByteBuffer> buffer, int32_t) override { buffer->SetCount(0); }
    unsigned char Write(xrchandle<KByteBuffer> buffer) override {
        if (raise_)
            ThrowKernelError(5);
        text.append(reinterpret_cast<const char*>(buffer->GetBuffer()),
                    static_cast<size_t>(buffer->GetCount()));
        return 1;
    }
    int32_t GetPos() override { return static_cast<int32_t>(text.size()); }
    unsigned char SetPos(int32_t) override { return 0; }
    unsigned char DoClose() override { return 1; }
    std::string text;

private:
    bool raise_;
};

} // namespace qb_test
