/*
 * Pins down text conversion and logging, including what happens to malformed input. Two cases
 * change the process-wide locale, so they restore it through a ScopeExit, which also runs when an
 * assertion leaves the test early. Logging is checked for passing text on untouched and for
 * writing UTF-8 bytes.
 */
#include "base/text.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "base/logger.h"
#include "base/scope_exit.h"
#include "support/recording_logger.h"
#include "support/temp_folder.h"

namespace ZR::Testing {
namespace {

TEST(Text, Utf8ConversionDropsOnlyWhatIsInvalid) {
  EXPECT_EQ(WidenUtf8("é😀"), L"é😀");
  // 0xC3 needs a continuation byte but meets z, which survives; 0xFF is never valid; 0xE2 0x82
  // lacks its third byte.
  EXPECT_EQ(WidenUtf8("a\xC3z\xFF\xE2\x82"), L"az");
  EXPECT_EQ(NarrowToUtf8(L"é\xD800!"), "é!");
  EXPECT_EQ(Utf16Length("é😀"), 3u);
}

TEST(Text, ToWideFollowsTheCurrentLocale) {
  // In the C locale each of these bytes becomes the character of the same value, so the two bytes
  // of é stay two.
  EXPECT_EQ(ToWide("\xC3\xA9"), L"\u00C3\u00A9");
  EXPECT_EQ(ToWide(std::string_view("a\0b", 3)), L"a");

  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const ScopeExit restore([] { std::setlocale(LC_CTYPE, "C"); });
  EXPECT_EQ(ToWide("\xC3\xA9"), L"\u00E9");
  EXPECT_THAT([] { ToWide("\xC3"); },
              testing::ThrowsMessage<std::range_error>(testing::StrEq("bad conversion")));
}

// Builds the locale `name` in `folder`, so that none need be installed: single-byte, with the
// Greek code page, in which 0xAE stands for nothing. Only ASCII is listed, which is all it needs.
void MakeGreekLocale(const TempFolder& folder, const std::string& name) {
  std::string charmap = "<code_set_name> ISO-8859-7\n<escape_char> /\nCHARMAP\n";
  for (int byte = 0; byte < 0x80; ++byte) {
    charmap += fmt::format("<U{:04X}> /x{:02x}\n", byte, byte);
  }
  WriteTextFile(folder / "charmap", charmap + "END CHARMAP\n");
  WriteTextFile(folder / "source", "LC_CTYPE\nEND LC_CTYPE\n");
  // Its status counts the categories left out as a failure: setlocale tells whether the locale is
  // there.
  const std::string command =
      fmt::format("localedef --quiet -c -f '{}' -i '{}' '{}' >/dev/null 2>&1", folder / "charmap",
                  folder / "source", folder / name);
  static_cast<void>(std::system(command.c_str()));
}

TEST(Text, ToWideRefusesWhatASingleByteLocaleRejects) {
  const TempFolder folder;
  MakeGreekLocale(folder, "single-byte");
  setenv("LOCPATH", folder.Root().c_str(), 1);
  // Set up before the locale is tried, as LOCPATH is already changed and must be unset even if
  // setlocale fails.
  const ScopeExit restore([] {
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
  });
  ASSERT_NE(std::setlocale(LC_CTYPE, "single-byte"), nullptr);
  ASSERT_EQ(MB_CUR_MAX, 1u);
  EXPECT_EQ(ToWide("a\xE1"), L"a\u03B1");
  EXPECT_THAT([] { ToWide("a\xAE"); },
              testing::ThrowsMessage<std::range_error>(testing::StrEq("bad conversion")));
}

TEST(Logging, MessagesAreForwardedUnchangedOnlyWhileEnabled) {
  RecordingLogger logger;
  LoggerMessageSink sink;
  sink.logger = &logger;
  sink.Message("unheard");
  sink.enabled = true;
  // The %s would be taken for a conversion if the message itself were used as a format.
  sink.Message("100%s é");
  EXPECT_THAT(logger.lines, testing::ElementsAre("0 0 ZR: 100%s é"));
}

TEST(Logging, StandardErrorGetsUtf8AndStaysAByteStream) {
  testing::internal::CaptureStderr();
  StderrLogger().Log(LogLevel::Error, LogFlag::Error, L"%s %u", L"é", 7u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "é 7\n");
  // Mode 0 only asks. A positive answer would mean that the stream had become wide, which byte
  // output must not follow.
  EXPECT_LE(std::fwide(stderr, 0), 0);
}

}  // namespace
}  // namespace ZR::Testing
