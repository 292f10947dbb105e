/*
 * Checks ZovTools' text tests, text-to-data conversion under the installed code page, base64
 * encoding and the readable hex dump, whose body is compared character by character. Settings
 * changed for one case are put back at the end of that test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mac/uikit/ZovTools.h"
#include "settings/settings.h"

namespace {

TEST(ZovTools, StringIsEmpty)
{
    // A nil string and a non-text object count as empty, and so does a text whose first unit is a
    // newline or carriage return; a lone space does not.
    EXPECT_TRUE(ZovTools::stringIsEmpty(NSString()));
    EXPECT_TRUE(ZovTools::stringIsEmpty(std::make_shared<NSObject>())); // not a text
    EXPECT_TRUE(ZovTools::stringIsEmpty(""));
    EXPECT_TRUE(ZovTools::stringIsEmpty("\nabc"));
    EXPECT_TRUE(ZovTools::stringIsEmpty("\r"));
    EXPECT_FALSE(ZovTools::stringIsEmpty(" "));
    EXPECT_FALSE(ZovTools::stringIsEmpty("a\n"));
    EXPECT_TRUE(ZovTools::stringIsValid("a"));
}

TEST(ZovTools, StringIsContainsSubString)
{
    // The match is case-sensitive, and a nil text on either side gives false.
    EXPECT_TRUE(ZovTools::stringIsContainsSubString("HTTP/1.1 200 OK\r\n", "200 OK"));
    EXPECT_FALSE(ZovTools::stringIsContainsSubString("ok", "OK"));
    EXPECT_FALSE(ZovTools::stringIsContainsSubString(NSString(), "OK"));
    EXPECT_FALSE(ZovTools::stringIsContainsSubString("OK", NSString()));
    EXPECT_TRUE(ZovTools::stringIsContainsSubString("21001", "1001"));
}

TEST(ZovTools, DataWithStringAndBase64)
{
    // A nil text gives nil data; default NSData is nil and encodes to nil, while NSData::data() is
    // empty and encodes to an empty text.
    EXPECT_EQ(ZovTools::dataWithString("kelpo").view(), "kelpo");
    EXPECT_TRUE(ZovTools::dataWithString(NSString()).isNil());
    EXPECT_TRUE(ZovTools::base64EncodeWith(ZovTools::dataWithString("kelpo")).isEqualToString("a2VscG8="));
    EXPECT_TRUE(ZovTools::base64EncodeWith(NSData::data()).isEqualToString(""));
    EXPECT_TRUE(ZovTools::base64EncodeWith(NSData()).isNil());
    EXPECT_TRUE(ZovTools::base64HelperTransformer(NSData::data(), nullptr).isNil());

    // The original settings are installed again after the checks; a failing EXPECT does not leave
    // the test, so that restore is reached.
    corvex::Settings original = corvex::Settings::Get();
    corvex::Settings latin1 = original;
    latin1.Set(corvex::keys::kCodePage, "ISO-8859-1");
    corvex::Settings::Install(latin1);
    EXPECT_TRUE(ZovTools::dataWithString("\xE4\xB8\xAD").isNil()); // no Latin-1 form
    EXPECT_EQ(ZovTools::dataWithString("\xC3\xA9").view(), "\xE9");
    corvex::Settings::Install(original);
}

// The dump without its first line (which holds the buffer's address).
std::string DumpBody(const std::vector<std::uint8_t> &bytes)
{
    std::string text = ZovTools::descriptionReadableForBytesLength(bytes.data(), static_cast<NSInteger>(bytes.size()))
                           .UTF8String();
    auto nl = text.find('\n');
    EXPECT_NE(text.find(", length: " + std::to_string(bytes.size()) + "\n"), std::string::npos);
    return text.substr(nl + 1);
}

TEST(ZovTools, HexDumpLayout)
{
    EXPECT_EQ(DumpBody({}), "");

    std::vector<std::uint8_t> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<std::uint8_t>('A' + i));
    // A full line is 77 characters: a 10-character offset, 16 bytes of three characters with an
    // extra space after the eighth, a space, 16 characters and the newline.
    EXPECT_EQ(DumpBody(sixteen),
              "00000000: 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\n");

    auto seventeen = sixteen;
    seventeen.push_back('Z');
    // After one byte, the 15 missing bytes take 45 spaces and the eighth byte's separator one
    // more, so the characters still start at column 60.
    std::string last = "00000010: 5A " + std::string(1 + 45, ' ') + " Z\n";
    EXPECT_EQ(DumpBody(seventeen).substr(77), last);

    std::vector<std::uint8_t> twentyFour(sixteen);
    for (int i = 0; i < 8; ++i) twentyFour.push_back('0' + i);
    std::string lastLine = DumpBody(twentyFour).substr(77);
    // Eight bytes, the space after the eighth, one space for eight missing
    // bytes and 24 for them, then the characters one place later.
    EXPECT_EQ(lastLine, "00000010: 30 31 32 33 34 35 36 37  " + std::string(1 + 24, ' ') + " 01234567\n");
    // Column 61 here against column 60 on a full line.
    EXPECT_EQ(lastLine.find("01234567"), DumpBody(sixteen).find("ABCDEFGH") + 1);

    std::string special = DumpBody({32, 127, 128, 255, 10, 13});
    EXPECT_NE(special.find(" .\x7F..\xE2\x86\xB2\xE2\x86\x99\n"), std::string::npos) << special;
}

} // namespace
