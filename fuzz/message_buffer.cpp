// The message buffer's file form (the directory-cache file among others) and
// its readers. Three shapes of input, told apart by the first byte:
//   0: the bytes are a file as found on disk (damaged almost always);
//   1: the bytes are a raw message, scrambled when the byte's top bit is set;
//   2: a read script (length byte, then that many steps) and a body, saved
//      the way the system saves it, loaded back, walked by the script and,
//      as a directory cache, handed to the client's directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "dataservice/client_access.h"
#include "runtime/buffer.h"
#include "runtime/text.h"

namespace {

const std::u16string& ScratchPath() {
    static const std::u16string path =
        qnUtf8ToUtf16("/tmp/qn-fuzz-buffer-" + std::to_string(::getpid()) + ".sys");
    return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(qnUtf16ToUtf8(ScratchPath()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// One read step of each kind the system's readers use on untrusted bodies.
void Step(qnBuffer2& b, std::uint8_t step) {
    std::u16string text;
    char16_t units[17];
    std::int32_t ints[8], count = 0;
    double doubles[4];
    std::uint8_t block[32];
    const std::uint8_t* ref = nullptr;
    const char16_t* textRef = nullptr;
    __int128 wide = 0;
    std::int64_t i64 = 0;
    std::uint32_t position = 0;
    qnBuffer2 other;
    switch (step % 20) {
    case 0: b.readString(&text); break;
    case 1: b.readStringInto(units, 16, &count); break;
    case 2: b.readStringRef(&textRef, &count); break;
    case 3: b.readIntArray(ints, 8, &count); break;
    case 4: b.readDoubleArray(doubles, 4, &count); break;
    case 5: b.readInt64ArrayRef(&ref, &count); break;
    case 6: b.readShortArrayRef(&ref, &count); break;
    case 7: b.readBlock(block, sizeof block, &count); break;
    case 8: b.readBlockInto(other); break;
    case 9: b.readMessage(other); break;
    case 10: b.readBodyInto(other); break;
    case 11: b.skipBlock(); break;
    case 12: b.skipIntArray(); break;
    case 13: b.skipString(); break;
    case 14: b.readInt128(&wide); break;
    case 15: b.readInt64(&i64); break;
    case 16: b.seek(static_cast<std::int8_t>(step) * 3, step % 3, &position); break;
    case 17: b.skipUnits(static_cast<std::int8_t>(step)); break;
    case 18: b.readBytesRef(&ref, step / 20); break;
    default: b.setPosition(step * 2); break;
    }
}

// What the log-in does with a directory cache it trusts.
void UseAsDirectory(qnBuffer2& cache) {
    if (cache.size() == 0 || cache.size() % qnDirectoryRecordSize != 0) return;
    qnLoginResult result;
    result.recordCount = static_cast<std::int32_t>(cache.size() / qnDirectoryRecordSize);
    result.records.reset(new std::uint8_t[cache.size()]);
    std::memcpy(result.records.get(), cache.body(), cache.size());
    result.session = 1;
    qnClientAccess access;
    access.SetIdentity(result);
    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    access.GetDirectory(&records, &index);
    (void)access.GetDirectoryItemType(u"standard ultimate life table");
    (void)access.IsNameAllowed(u"sample", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t shape = data[0];
    ++data, --size;
    qnBuffer2 buffer;
    switch (shape % 3) {
    case 0:
        WriteScratch(data, size);
        if (buffer.loadFromFile(ScratchPath())) UseAsDirectory(buffer);
        break;
    case 1:
        if (buffer.openMessage(data, static_cast<std::uint32_t>(size), shape & 0x80))
            for (std::size_t i = 0; i < size && i < 32; ++i) Step(buffer, data[i]);
        break;
    default: {
        const std::size_t steps = std::min<std::size_t>(data[0], size - 1);
        const std::uint8_t* script = data + 1;
        const std::uint8_t* body = script + steps;
        const std::size_t bodySize = size - 1 - steps;
        if (bodySize == 0 || !buffer.appendRaw(body, static_cast<std::int32_t>(bodySize))) return 0;
        if (!buffer.saveToFile(ScratchPath())) return 0;
        qnBuffer2 loaded;
        // What the system saved it must read back, byte for byte.
        if (!loaded.loadFromFile(ScratchPath()) || loaded.size() != bodySize ||
            std::memcmp(loaded.body(), body, bodySize) != 0)
            std::abort();
        for (std::size_t i = 0; i < steps; ++i) Step(loaded, script[i]);
        loaded.rewind();
        UseAsDirectory(loaded);
        break;
    }
    }
    return 0;
}
