#include "scan/sheet_code.h"

#include "test_env.h"

#include <gtest/gtest.h>

using namespace scan;

// Expected texts and checksums were computed apart, with Python's zlib.crc32.
TEST(SheetCode, Crc32IsTheZipOne)
{
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u); // the standard check value
    EXPECT_EQ(crc32(""), 0u);
}

TEST(SheetCode, TextsOfKnownCodes)
{
    struct Row {
        SheetCode code;
        const char* text;
    };
    const Row rows[] = {
        {{0x0123456789ABCDEFull, 17, 2, 4, Corner::BottomLeft}, "10008198552921648689500017020410544514102"},
        {{UINT64_MAX, 99999, 99, 99, Corner::BottomRight}, "11844674407370955161599999999921516810438"},
        {{1, 1, 1, 1, Corner::TopRight}, "10000000000000000000100001010101384671846"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sheet_code_text(row.code), QByteArray(row.text));
        const auto read = read_sheet_code(row.text);
        ASSERT_TRUE(read.has_value()) << row.text;
        EXPECT_EQ(*read, row.code);
    }
}

TEST(SheetCode, OutOfRangeCodesHaveNoText)
{
    const SheetCode rows[] = {
        {0, 1, 1, 1, Corner::TopRight},         // exam id 0
        {5, 0, 1, 1, Corner::TopRight},         // copy 0
        {5, 100000, 1, 1, Corner::TopRight},    // copy past 99999
        {5, 1, 0, 1, Corner::TopRight},         // page 0
        {5, 1, 3, 2, Corner::TopRight},         // page past the count
        {5, 1, 1, 0, Corner::TopRight},         // no pages
        {5, 1, 1, 100, Corner::TopRight},       // 100 pages
        {5, 1, 1, 1, Corner(3)},                // no such corner
    };
    for (const SheetCode& code : rows) {
        EXPECT_FALSE(is_valid(code)) << code.copy << ' ' << code.page << '/' << code.page_count;
        EXPECT_TRUE(sheet_code_text(code).isEmpty());
    }
}

TEST(SheetCode, MalformedTextsAreRefused)
{
    const char* const valid = "10000000000000000000500003010202226449196";
    ASSERT_TRUE(read_sheet_code(valid).has_value());
    const QByteArray rows[] = {
        "",
        "garbage",
        "http://example.org/10000000000000000000500003010202226449196",
        QByteArray(valid).chopped(1),                     // a digit short
        QByteArray(valid) + "6",                          // a trailing digit
        QByteArray(valid) + "\n",                         // a trailing byte
        QByteArray(valid) + QByteArray(1, '\0'),
        QByteArray(" ") + QByteArray(valid).mid(1),       // version replaced by a space
        "1000000000000000000050000301020222644919x",       // a letter in the checksum
        "1000000000000000000050000301020-226449196",       // a sign
        "10000000000000000000500003010202226449197",       // checksum off by one
        // Well-formed, with the right checksum, but a field out of range:
        "10000000000000000000500000010100688769601",       // copy 0
        "10000000000000000000500003030200784147367",       // page 3 of 2
        "10000000000000000000500003000201007193161",       // page 0
        "10000000000000000000500003010003062008238",       // page count 0
        "10000000000000000000500003010230498973334",       // corner 3
        "10000000000000000000000003010204125312878",       // exam id 0
        "11844674407370955161600003010201929379646",       // exam id 2^64
        "20000000000000000000500003010202543637087",       // format version 2
    };
    for (const QByteArray& text : rows)
        EXPECT_FALSE(read_sheet_code(text).has_value()) << text.toStdString();
}

TEST(SheetCode, NoSingleDigitMisreadGivesAnotherCode)
{
    const QByteArray valid = sheet_code_text({0x0123456789ABCDEFull, 17, 2, 4, Corner::BottomLeft});
    for (int i = 0; i < valid.size(); ++i)
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (digit == valid[i])
                continue;
            QByteArray misread = valid;
            misread[i] = digit;
            EXPECT_FALSE(read_sheet_code(misread).has_value()) << misread.toStdString();
        }
}
