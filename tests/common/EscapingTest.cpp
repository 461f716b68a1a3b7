// The one rule for data texts in pages and documents: what every format makes of the same
// awkward texts, and that whatever the bytes, the result is valid UTF-8.

#include "common/Escaping.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>

namespace parvane {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

std::string R(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += kFffd;
    return out;
}

bool IsValidUtf8(const std::string& bytes)
{
    const QByteArray again = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
    return again == QByteArray(bytes.data(), qsizetype(bytes.size()));
}

TEST(Escaping, OneRuleInEveryFormat)
{
    const struct {
        std::string text;
        std::string shown, html, xmlText, xmlAttribute, json;
    } cases[] = {
        {"plain name.txt", "plain name.txt", "plain name.txt", "plain name.txt", "plain name.txt",
            "\"plain name.txt\""},
        {"R&D <\"x\">", "R&D <\"x\">", "R&amp;D &lt;&quot;x&quot;&gt;", "R&amp;D &lt;\"x\"&gt;",
            "R&amp;D &lt;&quot;x&quot;&gt;", "\"R&D <\\\"x\\\">\""},
        // Bytes that are not UTF-8: one U+FFFD per ill-formed piece, never a Latin-1 letter.
        {"bad\xff", "bad" + R(1), "bad" + R(1), "bad" + R(1), "bad" + R(1), "\"bad" + R(1) + "\""},
        {"\xe2\x82x\xc3", R(1) + "x" + R(1), R(1) + "x" + R(1), R(1) + "x" + R(1),
            R(1) + "x" + R(1), "\"" + R(1) + "x" + R(1) + "\""},
        {"\xc0\xaf\xed\xa0\x80", R(5), R(5), R(5), R(5), "\"" + R(5) + "\""}, // overlong, surrogate
        {"R\xc3\xa9sum\xc3\xa9 \xf0\x9f\x98\x80", "Résumé 😀", "Résumé 😀", "Résumé 😀", "Résumé 😀",
            "\"Résumé 😀\""},
        // Controls: tab, line feed and carriage return kept in the format's form, the rest U+FFFD.
        {"a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d",
            "\"a\\tb\\nc\\rd\""},
        {"\x01\x1b[0m\x7f\xc2\x85\xef\xbf\xbe", R(2) + "[0m" + R(3), R(2) + "[0m" + R(3),
            R(2) + "[0m" + R(3), R(2) + "[0m" + R(3), "\"" + R(2) + "[0m" + R(3) + "\""},
        {std::string("nul\0x", 5), "nul" + R(1) + "x", "nul" + R(1) + "x", "nul" + R(1) + "x",
            "nul" + R(1) + "x", "\"nul" + R(1) + "x\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
        EXPECT_EQ(EscapeHtml(c.text), c.html) << c.text;
        std::string xml;
        AppendEscaped(xml, c.text, Markup::XmlContent);
        EXPECT_EQ(xml, c.xmlText) << c.text;
        xml.clear();
        AppendEscaped(xml, c.text, Markup::XmlAttribute);
        EXPECT_EQ(xml, c.xmlAttribute) << c.text;
        std::string json;
        AppendJsonString(json, c.text);
        EXPECT_EQ(json, c.json) << c.text;
    }
    EXPECT_EQ(ShownText("a\tb\nc\rd", false), "a" + R(1) + "b" + R(1) + "c" + R(1) + "d");
}

TEST(Escaping, AnyBytesGiveValidUtf8)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 2 ? random() % 256 : 0x80 + random() % 0x50);
        const std::string shown = ShownText(bytes);
        ASSERT_TRUE(IsValidUtf8(shown)) << bytes;
        ASSERT_TRUE(IsValidUtf8(EscapeHtml(bytes))) << bytes;
        // What is already shown stays as it is.
        ASSERT_EQ(ShownText(shown), shown);
    }
}

} // namespace
} // namespace parvane
