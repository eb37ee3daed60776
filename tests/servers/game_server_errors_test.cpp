/*
 * Checks how an HTTP status and a reply body from a game server become one launcher error code. A
 * known backend code is translated through a table, and bans and deactivations can add a date in
 * UTC. An unknown but well-formed code is passed on beside the status, and a body that yields no
 * usable code leaves the caller's fallback and the status. The last test covers the timestamp
 * helpers on their own.
 */
#include "servers/game_server_errors.hpp"

#include <gtest/gtest.h>

namespace qlm::servers {
namespace {

// Gives the error as text: the code alone, or the code, a space and its details as a JSON object.
// The fallback shows up in that text only when the backend code is not translated.
std::string mapped(long status, const std::string& body, const char* fallback = "CORE_AUTH_HEALTH_CHECK") {
  return map_auth_error_code(status, body, fallback).text();
}
// The code is pasted in without escaping, so it must not contain quotes or backslashes.
std::string envelope(const std::string& code) { return R"({"error":{"code":")" + code + R"("}})"; }

TEST(GameServerErrors, EveryBackendCodeOfTheTable) {
  const std::pair<const char*, const char*> table[] = {
      {"ACCOUNT_DEACTIVATED", "CORE_ACCOUNT_DEACTIVATED"},
      {"AUTH_ACCOUNT_BANNED", "CORE_AUTH_BANNED"},
      {"AUTH_ACCOUNT_DISABLED", "CORE_AUTH_DISABLED"},
      {"AUTH_ACCOUNT_EXCLUDED", "CORE_AUTH_ACCOUNT_EXCLUDED"},
      {"AUTH_APPROVAL_PENDING", "CORE_AUTH_APPROVAL_PENDING"},
      {"AUTH_APPROVAL_REJECTED", "CORE_AUTH_APPROVAL_REJECTED"},
      {"AUTH_CODE_INVALID", "CORE_AUTH_CODE_INVALID"},
      {"AUTH_DISCORD_ACCOUNT_HAS_LINK", "CORE_AUTH_DISCORD_HAS_LINK"},
      {"AUTH_DISCORD_ALREADY_LINKED", "CORE_AUTH_DISCORD_ALREADY_LINKED"},
      {"AUTH_DISCORD_EMAIL_TAKEN", "CORE_AUTH_DISCORD_EMAIL_TAKEN"},
      {"AUTH_DISCORD_NOT_LINKED", "CORE_AUTH_DISCORD_NOT_LINKED_UNLINK"},
      {"AUTH_DISCORD_ONLY_LOGIN", "CORE_AUTH_DISCORD_ONLY_LOGIN"},
      {"AUTH_DISPLAY_NAME_TAKEN", "CORE_AUTH_USERNAME_TAKEN"},
      {"AUTH_EMAIL_TAKEN", "CORE_AUTH_EMAIL_TAKEN"},
      {"AUTH_EMAIL_UNAVAILABLE", "CORE_AUTH_EMAIL_UNAVAILABLE"},
      {"AUTH_EMAIL_UNVERIFIED", "CORE_AUTH_CHECK_EMAIL_CODE"},
      {"AUTH_GOOGLE_ACCOUNT_HAS_LINK", "CORE_AUTH_GOOGLE_HAS_LINK"},
      {"AUTH_GOOGLE_ALREADY_LINKED", "CORE_AUTH_GOOGLE_ALREADY_LINKED"},
      {"AUTH_GOOGLE_CANCELLED", "CORE_AUTH_GOOGLE_CANCELLED"},
      {"AUTH_GOOGLE_EMAIL_TAKEN", "CORE_AUTH_GOOGLE_EMAIL_TAKEN"},
      {"AUTH_GOOGLE_EMAIL_UNVERIFIED", "CORE_AUTH_GOOGLE_EMAIL_UNVERIFIED"},
      {"AUTH_GOOGLE_NOT_CONFIGURED", "CORE_AUTH_GOOGLE_NOT_CONFIGURED"},
      {"AUTH_GOOGLE_NOT_LINKED", "CORE_AUTH_GOOGLE_NOT_LINKED_UNLINK"},
      {"AUTH_GOOGLE_ONLY_LOGIN", "CORE_AUTH_GOOGLE_ONLY_LOGIN"},
      {"AUTH_INVALID_CREDENTIALS", "CORE_AUTH_INVALID_CREDENTIALS"},
      {"AUTH_RATE_LIMITED", "CORE_AUTH_TOO_MANY_ATTEMPTS"},
      {"AUTH_REFRESH_INVALID", "CORE_AUTH_SESSION_EXPIRED"},
      {"AUTH_TESTER_REQUIRED", "CORE_AUTH_TESTER_REQUIRED"},
      {"AUTH_UNAUTHORIZED", "CORE_AUTH_SESSION_EXPIRED"},
      {"AUTH_UNLINK_PASSWORD_INVALID", "CORE_AUTH_PASSWORD_INCORRECT"},
      {"AUTH_USERNAME_REQUIRED", "CORE_AUTH_USERNAME_REQUIRED"},
      {"CONSENT_AGE_REQUIRED", "CORE_AUTH_MIN_AGE"},
      {"CONSENT_REQUIRED", "CORE_AUTH_UPDATE_FOR_TERMS"},
      {"DELETION_CONFIRMATION_MISMATCH", "CORE_AUTH_DELETION_MISMATCH"},
      {"DELETION_HOLD_EXPIRED", "CORE_AUTH_CANNOT_RESTORE"},
      {"GAME_BUILD_UNSUPPORTED", "CORE_AUTH_BUILD_NOT_APPROVED"},
      {"GUARD_MANIFEST_MISMATCH", "CORE_AUTH_GUARD_MANIFEST_MISMATCH"},
      {"GUARD_MANIFEST_UNAVAILABLE", "CORE_AUTH_GUARD_NO_MANIFEST"},
      {"GUARD_REPORT_INVALID", "CORE_AUTH_GUARD_BAD_REPORT"},
      {"GUARD_REQUIRED", "CORE_AUTH_GUARD_NOT_VERIFIED"},
      {"GUARD_SEQUENCE_CONFLICT", "CORE_AUTH_GUARD_SEQUENCE"},
      {"GUARD_SESSION_INVALID", "CORE_AUTH_GUARD_BAD_SESSION"},
      {"GUARD_SIGNATURE_INVALID", "CORE_AUTH_GUARD_BAD_SIGNATURE"},
      {"HOST_GUARD_UNVERIFIED", "CORE_AUTH_GUARD_NOT_VERIFIED"},
      {"LAUNCHER_REPORT_REQUIRED", "CORE_AUTH_LAUNCHER_REPORT_REQUIRED"},
      {"LEGAL_VERSION_OUTDATED", "CORE_AUTH_UPDATE_FOR_TERMS"},
      {"OFFICIAL_PLAY_UNAVAILABLE", "CORE_SERVERS_OFFICIAL_UNAVAILABLE"},
      {"RUNTIME_BUILD_UNSUPPORTED", "CORE_AUTH_RUNTIME_NOT_APPROVED"},
  };
  // Each row is checked twice, by direct lookup and through a whole reply. The 404 shows that a
  // known code decides the result whatever the status says. These envelopes carry no date and no
  // permanent flag, so the ban and deactivation codes give their plain forms here.
  for (const auto& [backend, launcher] : table) {
    EXPECT_EQ(launcher_code_for(backend), launcher) << backend;
    EXPECT_EQ(mapped(404, envelope(backend)), launcher) << backend;
  }
  // The lookup is case-sensitive.
  EXPECT_FALSE(launcher_code_for("auth_rate_limited"));
}

TEST(GameServerErrors, UnknownCodesAndBrokenBodies) {
  // An unknown code is passed on if it has at most 64 characters, here capitals and underscores.
  // Lower case, a hyphen or 65 characters drop it and leave only the status. CORE alone passes,
  // but CORE_AUTH_BANNED does not, so a backend cannot name a launcher code directly. Text after
  // the JSON spoils the whole body, even when the code in it is known.
  const std::pair<std::string, std::string> cases[] = {
      {"", R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {"<html>", R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("REALM_GONE"),
       R"(CORE_AUTH_SERVER_STATUS_CODE {"code":"REALM_GONE","fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("CORE"),
       R"(CORE_AUTH_SERVER_STATUS_CODE {"code":"CORE","fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope(std::string(64, 'A')), ""},  // checked below
      {envelope(std::string(65, 'A')),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("CORE_AUTH_BANNED"),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("lower_case"),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("WITH-HYPHEN"),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {envelope("AUTH_RATE_LIMITED") + " trailing",
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {R"({"error":"AUTH_RATE_LIMITED"})",
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {R"({"error":{"code":7}})",
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
  };
  for (const auto& [body, expected] : cases) {
    const std::string got = mapped(503, body);
    // The expected text of this row is left empty in the table, so it is compared here and must
    // skip the general check below.
    if (body == envelope(std::string(64, 'A'))) {
      // 64 characters pass on as the code; the formatter keeps a 64-character detail.
      EXPECT_EQ(got, R"(CORE_AUTH_SERVER_STATUS_CODE {"code":")" + std::string(64, 'A') +
                         R"(","fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})");
      continue;
    }
    EXPECT_EQ(got, expected) << body;
  }
  // A redirect status is reported like any other failure.
  EXPECT_EQ(mapped(302, ""),
            R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"302"})");
}

TEST(GameServerErrors, RestrictionsWithTheirUtcDates) {
  // A readable bannedUntil wins over permanent, and an unreadable one, such as a date with a space
  // or a small t, falls back to the flag. permanent must be a real boolean; the string "true"
  // counts as absent. Times are moved to UTC and cut to the minute: 22:30 at -03:00 is 01:30 the
  // next day, and 22:30:59.999Z stays 22:30. Deactivations show only the day, so 23:30 at -03:00
  // on May 1 becomes May 2.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"2030-05-01T22:30:00-03:00"}})",
       R"(CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"2030-05-02 01:30 UTC"})"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"2030-05-01T22:30:59.999Z","permanent":true}})",
       R"(CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"2030-05-01 22:30 UTC"})"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"2030-05-01 22:30:00Z","permanent":true}})",
       "CORE_ACCOUNT_BANNED_PERMANENTLY"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"2030-05-01t22:30:00z","permanent":true}})",
       "CORE_ACCOUNT_BANNED_PERMANENTLY"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","permanent":"true"}})", "CORE_AUTH_BANNED"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED"}})", "CORE_AUTH_BANNED"},
      {R"({"error":{"code":"ACCOUNT_DEACTIVATED","scheduledFor":"2030-05-01T23:30:00-03:00"}})",
       R"(CORE_ACCOUNT_DEACTIVATED_ON {"day":"2030-05-02"})"},
      {R"({"error":{"code":"ACCOUNT_DEACTIVATED","scheduledFor":"2030-02-30T10:00:00Z"}})",
       "CORE_ACCOUNT_DEACTIVATED"},
      {R"({"error":{"code":"ACCOUNT_DEACTIVATED"}})", "CORE_ACCOUNT_DEACTIVATED"},
      // Dates whose UTC form leaves the four-digit years count as no date.
      {R"({"error":{"code":"ACCOUNT_DEACTIVATED","scheduledFor":"9999-12-31T23:59:00-23:59"}})",
       "CORE_ACCOUNT_DEACTIVATED"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"0000-01-01T00:00:00+00:01","permanent":true}})",
       "CORE_ACCOUNT_BANNED_PERMANENTLY"},
      {R"({"error":{"code":"AUTH_ACCOUNT_BANNED","bannedUntil":"2028-02-29T00:10:00+00:20"}})",
       R"(CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"2028-02-28 23:50 UTC"})"},
  };
  // The leap-year row crosses a day backwards: 00:10 at +00:20 on 29 February 2028 is 23:50 UTC on
  // the 28th.
  for (const auto& [body, expected] : cases) EXPECT_EQ(mapped(403, body), expected) << body;
  // The restriction mapper gives nothing for other codes, even for ones the table knows.
  EXPECT_FALSE(map_account_restriction_error(envelope("AUTH_RATE_LIMITED")));
}

// The plausibility check and the parser are separate: the first judges by shape, and the second
// also has to make sense of the date.
TEST(GameServerErrors, PlausibleTimestamps) {
  EXPECT_TRUE(is_plausible_timestamp("2030-05-01T22:30:00.123+03:00"));
  for (const char* bad : {"", "2030-05-01 22:30", "2030-05-01t22:30:00z", "x2030-05-01T", "2030-05-01"})
    EXPECT_FALSE(is_plausible_timestamp(bad)) << bad;
  EXPECT_FALSE(is_plausible_timestamp(std::string(41, '1') + "T"));
  // These have the right general form but no valid reading: month 13, 29 February in a common
  // year, hour 24, an offset of 24 hours, no offset at all, and a fraction without digits.
  EXPECT_FALSE(parse_rfc3339_utc("2030-13-01T00:00:00Z"));
  EXPECT_FALSE(parse_rfc3339_utc("2029-02-29T00:00:00Z"));
  EXPECT_FALSE(parse_rfc3339_utc("2030-01-01T24:00:00Z"));
  EXPECT_FALSE(parse_rfc3339_utc("2030-01-01T00:00:00+24:00"));
  EXPECT_FALSE(parse_rfc3339_utc("2030-01-01T00:00:00"));
  EXPECT_FALSE(parse_rfc3339_utc("2030-01-01T00:00:00.Z"));
  // Second 60 is accepted, as RFC 3339 allows it for leap seconds.
  EXPECT_TRUE(parse_rfc3339_utc("2030-01-01T00:00:60Z"));
}

}  // namespace
}  // namespace qlm::servers
