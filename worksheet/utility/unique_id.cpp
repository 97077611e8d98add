#include "worksheet/utility/unique_id.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::utility {
namespace {

// Fixed kind tags of the digest input. Stored identifiers depend on them:
// they never change.
constexpr std::uint32_t kEmptyTag1 = 0x51E3A701u;
constexpr std::uint32_t kEmptyTag2 = 0x51E3A702u;
constexpr std::uint32_t kErrorTag1 = 0x51E3E501u;
constexpr std::uint32_t kErrorTag2 = 0x51E3E502u;
constexpr std::uint32_t kOtherTag1 = 0x51E30701u;
constexpr std::uint32_t kOtherTag2 = 0x51E30702u;
constexpr std::uint32_t kOtherTag3 = 0x51E30703u;

// Texts go to the digest in pieces of this many units.
constexpr std::size_t kPieceUnits = 1024;

template <class Unsigned>
void FeedLittleEndian(qnSha1Context& context, Unsigned value) {
    std::array<std::uint8_t, sizeof(Unsigned)> bytes{};
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    qnSha1Input(context, bytes.data(), bytes.size());
}

void FeedText(qnSha1Context& context, std::u16string_view text) {
    std::array<std::uint8_t, 2 * kPieceUnits> piece{};
    for (std::size_t from = 0; from < text.size(); from += kPieceUnits) {
        const std::size_t n = std::min(kPieceUnits, text.size() - from);
        for (std::size_t i = 0; i < n; ++i) {
            piece[2 * i] = static_cast<std::uint8_t>(text[from + i] & 0xFF);
            piece[2 * i + 1] = static_cast<std::uint8_t>(text[from + i] >> 8);
        }
        qnSha1Input(context, piece.data(), 2 * n);
    }
}

std::u16string_view ErrorText(int code) {
    switch (code) {
        case xlerrNull: return u"#NULL!";
        case xlerrDiv0: return u"#DIV/0!";
        case xlerrValue: return u"#VALUE!";
        case xlerrRef: return u"#REF!";
        case xlerrName: return u"#NAME?";
        case xlerrNum: return u"#NUM!";
        case xlerrNA: return u"#N/A";
        case xlerrGettingData: return u"#DATAERR!";
        default: return u"#UNKNOWNERR!";
    }
}

}  // namespace

void qnUniqueIDAccumulate(std::uint32_t& itemCount, bool caseSensitive, const CXlOper& cell,
                          qnSha1Context& context) {
    FeedLittleEndian(context, ++itemCount);
    double number = 0;
    switch (cell.GetType()) {
        case xltypeNil:
            FeedText(context, u"#EMPTY!");
            FeedLittleEndian(context, kEmptyTag1);
            FeedLittleEndian(context, kEmptyTag2);
            return;
        case xltypeErr: {
            const int code = cell.GetError();
            FeedText(context, ErrorText(code));
            FeedLittleEndian(context, std::uint16_t{0});  // the text's terminator
            FeedLittleEndian(context, static_cast<std::uint32_t>(code));
            FeedLittleEndian(context, kErrorTag1);
            FeedLittleEndian(context, kErrorTag2);
            return;
        }
        case xltypeStr: {
            std::u16string text = cell.GetStringW();
            if (!caseSensitive) qnToUpper(text);
            FeedText(context, text);
            return;
        }
        case xltypeInt:
            FeedLittleEndian(context, static_cast<std::uint32_t>(static_cast<std::int32_t>(cell.GetNum())));
            return;
        case xltypeNum:
            cell.TryGetDouble(number);
            break;
        case xltypeBool:
            number = cell.GetBool() ? 1.0 : 0.0;
            break;
        default:
            FeedText(context, u"#UNKNOWNITEM!");
            FeedLittleEndian(context, kOtherTag1);
            FeedLittleEndian(context, kOtherTag2);
            FeedLittleEndian(context, kOtherTag3);
            return;
    }
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof number);
    std::memcpy(&bits, &number, sizeof bits);
    FeedLittleEndian(context, bits);
}

void qnUniqueIDFeedArgument(std::uint32_t& itemCount, bool caseSensitive, const CXlOper& argument,
                            qnSha1Context& context) {
    if (argument.IsMissing()) return;
    if (argument.GetCount() < 2) {
        qnUniqueIDAccumulate(itemCount, caseSensitive, argument.IsMulti() ? argument.Cell(0, 0) : argument, context);
        return;
    }
    for (int r = 0; r < argument.GetRows(); ++r)
        for (int c = 0; c < argument.GetCols(); ++c)
            qnUniqueIDAccumulate(itemCount, caseSensitive, argument.Cell(r, c), context);
}

std::uint64_t qnUniqueIDFold(const qnSha1Context& context) {
    const std::uint64_t high = context.state[1] ^ context.state[3];
    const std::uint64_t low = context.state[0] ^ context.state[2] ^ context.state[4];
    return high << 32 | low;
}

}  // namespace qn::worksheet::utility
