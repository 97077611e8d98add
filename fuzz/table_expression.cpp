// Table expressions: parse any text and evaluate it over small stored
// tables held in memory (a stored expression among them, and one that
// names itself). Codes thrown by table operations are the documented
// failure path; the rates of a result are read across its ages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tables/expression/expression_parser_pool.h"
#include "tests/tables/expression/expression_fixture.h"

namespace {

bool Prepare() {
    if (!qnInitParserPool()) return false;
    auto source = std::make_shared<qnFixtureSource>();
    qnFillFixtureTables(*source);
    source->PutExpression("twice", "m1 * 2");
    source->PutExpression("loop", "loop + 1");
    qnSetTableSource(source);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Prepare();
    if (!ready) return 0;
    const std::u16string text = qnUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        // The parse alone, on a private context.
        qnMacroParser parser;
        parser.Parse(text);
    }
    try {
        std::unique_ptr<qnArrayType> out;
        if (qnEvaluateTableExpression(text, out) && out) {
            for (std::int16_t age = -1; age <= 130; age += 7) (void)out->Value(age);
        }
    } catch (std::int32_t) {
    }
    return 0;
}
