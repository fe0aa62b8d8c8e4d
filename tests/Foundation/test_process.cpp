// NSProcessInfo, NSUUID, NSDate and its formatter and calendar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "Foundation/NSDate.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSUUID.h"
#include "FoundationTestSupport.h"

namespace {
using foundation_test::s;
}

TEST(NSProcessInfo, EnvironmentIsReadAtCallTime) {
    NSProcessInfo* info = NSProcessInfo::processInfo();
    unsetenv("KZT_TEST_SWITCH");
    EXPECT_FALSE(info->environment()->objectForKey("KZT_TEST_SWITCH"_ns));
    setenv("KZT_TEST_SWITCH", "a=b", 1);
    EXPECT_EQ(s(Ref<NSString>(info->environment()->get<NSString>("KZT_TEST_SWITCH"_ns))), "a=b");
    unsetenv("KZT_TEST_SWITCH");
    EXPECT_EQ(info->processIdentifier(), getpid());
    EXPECT_EQ(s(info->processName()), "Foundation_tests");
    ASSERT_GE(info->arguments()->count(), 1u);
    EXPECT_TRUE(info->arguments()->at<NSString>(0)->hasSuffix("Foundation_tests"));
    Ref globallyUniqueString2 = info->globallyUniqueString();
    EXPECT_FALSE(info->globallyUniqueString()->isEqualToString(globallyUniqueString2));
    EXPECT_GT(info->hostName()->length(), 0u);
}

TEST(NSProcessInfo, OperatingSystemVersionFromEnvironmentOrHost) {
    NSProcessInfo* info = NSProcessInfo::processInfo();
    info->resetOperatingSystemVersion();
    unsetenv("SIMULATOR_RUNTIME_VERSION");
    NSOperatingSystemVersion v = info->operatingSystemVersion();
    EXPECT_EQ(v.majorVersion, 17);
    EXPECT_EQ(v.minorVersion, 0);
    setenv("SIMULATOR_RUNTIME_VERSION", "16.4.1", 1);
    v = info->operatingSystemVersion();
    EXPECT_EQ(v.majorVersion, 16);
    EXPECT_EQ(v.minorVersion, 4);
    EXPECT_EQ(v.patchVersion, 1);
    EXPECT_TRUE(info->isOperatingSystemAtLeastVersion({16, 4, 0}));
    EXPECT_TRUE(info->isOperatingSystemAtLeastVersion({15, 9, 9}));
    EXPECT_FALSE(info->isOperatingSystemAtLeastVersion({16, 4, 2}));
    EXPECT_FALSE(info->isOperatingSystemAtLeastVersion({17, 0, 0}));
    setenv("SIMULATOR_RUNTIME_VERSION", "garbage", 1);
    EXPECT_EQ(info->operatingSystemVersion().majorVersion, 17);
    unsetenv("SIMULATOR_RUNTIME_VERSION");

    info->setOperatingSystemVersion({14, 8, 0});
    EXPECT_FALSE(info->isOperatingSystemAtLeastVersion({15, 0, 0}));
    EXPECT_TRUE(info->operatingSystemVersionString()->hasPrefix("Version 14.8 "));
    info->resetOperatingSystemVersion();
    EXPECT_TRUE(info->isOperatingSystemAtLeastVersion({17, 0, 0}));
}

TEST(NSUUID, RandomVersion4UpperCaseText) {
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string u = NSUUID::UUID()->UUIDString()->utf8();
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(NSUUID, ParsingEqualityAndTheTestHook) {
    Ref<NSUUID> a = NSUUID::UUIDWithString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(a);
    EXPECT_EQ(s(a->UUIDString()), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    Ref<NSUUID> b = NSUUID::alloc()->initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_ns);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), b->hash());
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", 
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
                            "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_FALSE(NSUUID::UUIDWithString(bad)) << bad;

    NSUUID::useCountingGenerator(255);
    EXPECT_EQ(s(NSUUID::UUID()->UUIDString()), "00000000-0000-4000-8000-0000000000FF");
    EXPECT_EQ(s(NSUUID::UUID()->UUIDString()), "00000000-0000-4000-8000-000000000100");
    NSUUID::setGenerator(nullptr);
    EXPECT_NE(s(NSUUID::UUID()->UUIDString()), "00000000-0000-4000-8000-000000000101");
}

TEST(NSDate, ArithmeticComparisonAndDescription) {
    Ref<NSDate> d = NSDate::dateWithTimeIntervalSince1970(1767323045.75);  // 2026-01-02 03:04:05.75 UTC
    EXPECT_EQ(s(d->description()), "2026-01-02 03:04:05 +0000");
    Ref<NSDate> later = d->dateByAddingTimeInterval(90.25);
    EXPECT_DOUBLE_EQ(later->timeIntervalSinceDate(d), 90.25);
    EXPECT_EQ(d->compare(later), NSOrderedAscending);
    EXPECT_EQ(later->compare(d), NSOrderedDescending);
    EXPECT_TRUE(d->isEqual(NSDate::dateWithTimeIntervalSince1970(1767323045.75)));
    EXPECT_DOUBLE_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(0)->timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(s(NSDate::dateWithTimeIntervalSince1970(-1)->description()), "1969-12-31 23:59:59 +0000");

    NSDate::setNowSource([] { return 1000.0; });
    EXPECT_DOUBLE_EQ(NSDate::date()->timeIntervalSince1970(), 1000.0);
    NSDate::setNowSource(nullptr);
    EXPECT_GT(NSDate::date()->timeIntervalSince1970(), 1.7e9);
}

TEST(NSDateFormatter, FormatsTheCommonFields) {
    Ref<NSDateFormatter> f = NSDateFormatter::new_();
    f->setSecondsFromGMT(0);
    Ref<NSDate> d = NSDate::dateWithTimeIntervalSince1970(1767323045.75);
    struct { const char* format; const char* out; } cases[] = {
        {"yyyy-MM-dd HH:mm:ss.SSS Z", "2026-01-02 03:04:05.750 +0000"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2026-01-02T03:04:05Z"},
        {"yyMMdd_HHmmss", "260102_030405"},
        {"d/M/yy h a", "2/1/26 3 AM"},
        {"'It''s' HH", "It's 03"},
    };
    for (auto& c : cases) {
        Ref format2 = NSStr(c.format);
        f->setDateFormat(format2);
        EXPECT_EQ(s(f->stringFromDate(d)), c.out) << c.format;
    }
    f->setSecondsFromGMT(-(5 * 3600 + 30 * 60));
    f->setDateFormat("HH:mm Z ZZZZZ"_ns);
    EXPECT_EQ(s(f->stringFromDate(d)), "21:34 -0530 -05:30");
    EXPECT_EQ(s(f->dateFormat()), "HH:mm Z ZZZZZ");
}

TEST(NSCalendar, DifferencesInRequestedUnits) {
    Ref<NSDate> a = NSDate::dateWithTimeIntervalSince1970(0);
    Ref<NSDate> b = NSDate::dateWithTimeIntervalSince1970(90061.9);  // 1 day 1 h 1 min 1.9 s
    NSCalendar* cal = NSCalendar::currentCalendar();
    EXPECT_EQ(cal->components(NSCalendarUnitSecond, a, b)->second(), 90061);
    Ref<NSDateComponents> c = cal->components(NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute |
                                                  NSCalendarUnitSecond, a, b);
    EXPECT_EQ(c->day(), 1);
    EXPECT_EQ(c->hour(), 1);
    EXPECT_EQ(c->minute(), 1);
    EXPECT_EQ(c->second(), 1);
    EXPECT_EQ(cal->components(NSCalendarUnitSecond, b, a)->second(), -90061);
}
