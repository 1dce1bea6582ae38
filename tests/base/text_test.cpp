#include "base/text.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cwchar>

#include "base/logger.h"
#include "base/scope_exit.h"
#include "support/recording_logger.h"

namespace ZR::Testing {
namespace {

TEST(Text, Utf8ConversionDropsOnlyWhatIsInvalid) {
  EXPECT_EQ(WidenUtf8("é😀"), L"é😀");
  EXPECT_EQ(WidenUtf8("a\xC3z\xFF\xE2\x82"), L"az");
  EXPECT_EQ(NarrowToUtf8(L"é\xD800!"), "é!");
  EXPECT_EQ(Utf16Length("é😀"), 3u);
}

TEST(Text, ToWideFollowsTheCurrentLocale) {
  EXPECT_EQ(ToWide("\xC3\xA9"), L"\u00C3\u00A9");
  EXPECT_EQ(ToWide(std::string_view("a\0b", 3)), L"a");

  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const ScopeExit restore([] { std::setlocale(LC_CTYPE, "C"); });
  EXPECT_EQ(ToWide("\xC3\xA9"), L"\u00E9");
  EXPECT_THAT([] { ToWide("\xC3"); },
              testing::ThrowsMessage<std::range_error>(testing::StrEq("bad conversion")));
}

TEST(Logging, MessagesAreForwardedUnchangedOnlyWhileEnabled) {
  RecordingLogger logger;
  LoggerMessageSink sink;
  sink.logger = &logger;
  sink.Message("unheard");
  sink.enabled = true;
  sink.Message("100%s é");
  EXPECT_THAT(logger.lines, testing::ElementsAre("0 0 ZR: 100%s é"));
}

TEST(Logging, StandardErrorGetsUtf8AndStaysAByteStream) {
  testing::internal::CaptureStderr();
  StderrLogger().Log(LogLevel::Error, LogFlag::Error, L"%s %u", L"é", 7u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "é 7\n");
  EXPECT_LE(std::fwide(stderr, 0), 0);
}

}  // namespace
}  // namespace ZR::Testing
