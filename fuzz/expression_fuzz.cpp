// The expression language: the input's lines are the texts of up to eight statements defining
// the results x, y and z of the parameter t. Texts are UTF-16: an input that starts with 0xFE
// carries little-endian code units after it, any other input one unit per byte, so that both
// plain text and stray surrogates reach the parser. Whatever prepares is evaluated.
#include <qb/expr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units;
    if (size > 0 && data[0] == 0xFE) {
        for (size_t i = 1; i + 1 < size; i += 2)
            units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = 0; i < size; ++i)
            units.push_back(static_cast<char16_t>(data[i]));
    }
    std::vector<std::u16string> texts;
    for (size_t start = 0; start <= units.size() && texts.size() < 8;) {
        size_t end = units.find(u'\n', start);
        if (end == std::u16string::npos)
            end = units.size();
        texts.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char16_t*> pointers;
    for (const auto& text : texts)
        pointers.push_back(text.c_str());
    const char16_t* results[] = {u"x", u"y", u"z"};
    qb_expr* handle = nullptr;
    const qb_expr_poly* slots[3] = {};
    if (prepare_expression(pointers.data(), static_cast<int32_t>(pointers.size()), u"t", results, 3,
                           1, &handle, slots) != EXPR_OK)
        return 0;
    double values[4];
    for (const char16_t* result : results)
        for (double u : {0.0, 0.5, -2.0, 1e300})
            eval_expression_low(handle, result, u, 3, values);
    for (const qb_expr_poly* poly : slots)
        if (poly != nullptr)
            eval_polynomial_low(poly, 0.25, 3, values);
    close_expression(handle);
    return 0;
}
