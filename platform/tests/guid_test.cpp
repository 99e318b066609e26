/*
 * Checks text conversion of GUIDs against a constant built at compile time by
 * GuidFromRegistryText. FormatGuid must give upper-case registry text. ParseGuid must accept
 * either case, with or without braces, and must return false on malformed text without writing its
 * output. Each test walks a table of cases and reports the offending text when a check fails.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/windows_types.h"

namespace {

// Parsed field by field, this gives Data1 0x0123ABCD, Data2 0x4567, Data3 0x89EF and Data4 bytes
// FE DC BA 98 76 54 32 10.
constexpr GUID kSample = GuidFromRegistryText("0123ABCD-4567-89EF-FEDC-BA9876543210");

// Leading zeros are kept in every field.
TEST(GuidText, FormatsUpperCaseAndParsesEitherCaseWithOrWithoutBraces) {
  // Every field holds a small value, so formatting must pad it, e.g. 0x0000000A to "0000000A" and
  // Data4[1] = 1 to "01".
  const GUID low{0x0000000Au, 0x000B, 0x00C0, {0x0D, 1, 2, 3, 4, 5, 6, 0xEF}};
  EXPECT_EQ(FormatGuid(kSample), "0123ABCD-4567-89EF-FEDC-BA9876543210");
  EXPECT_EQ(FormatGuid(low), "0000000A-000B-00C0-0D01-0203040506EF");
  for (const auto& [text, guid] : {std::pair{"0123abcd-4567-89ef-fedc-ba9876543210", kSample},
                                   {"{0123aBcD-4567-89eF-FeDc-bA9876543210}", kSample},
                                   {"0000000a-000B-00C0-0D01-0203040506EF", low}}) {
    GUID parsed{};
    // The && means the comparison is made only when ParseGuid reports success.
    EXPECT_TRUE(ParseGuid(text, &parsed) && parsed == guid) << text;
  }
}

TEST(GuidText, RefusesMalformedTextAndLeavesTheOutputAlone) {
  // The cases are: empty text, empty braces, an unbalanced brace, doubled braces, one digit short,
  // one digit long, a hyphen moved, a non-hex letter, a sign, and a trailing newline.
  for (const char* text :
       {"", "{}", "{0123ABCD-4567-89EF-FEDC-BA9876543210",
        "{{0123ABCD-4567-89EF-FEDC-BA9876543210}}", "0123ABCD-4567-89EF-FEDC-BA987654321",
        "0123ABCD-4567-89EF-FEDC-BA98765432100", "0123ABCD-4567-89EF-FEDCBA-9876543210",
        "0123ABCG-4567-89EF-FEDC-BA9876543210", "+123ABCD-4567-89EF-FEDC-BA9876543210",
        "0123ABCD-4567-89EF-FEDC-BA9876543210\n"}) {
    // With Data1 set to 7, which differs from the 0x0123ABCD that the near-valid texts carry, the
    // check after the call sees any write to Data1.
    GUID parsed = kSample;
    parsed.Data1 = 7;
    EXPECT_FALSE(ParseGuid(text, &parsed)) << text;
    EXPECT_EQ(parsed.Data1, 7u) << text;
  }
}

}  // namespace
