#include "pay/card_page.hpp"

#include <gtest/gtest.h>

#include "pay/card_profiles.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::pay {
namespace {

fw::SchemeResponse ask(std::nullptr_t, std::string_view label, std::string_view method,
                       std::string_view path) {
  return card_page_response(fw::SchemeRequest{label, method, path, ""});
}

TEST(CardPage, OnlyTheCardWindowGetsItsFourFiles) {
  constexpr std::nullptr_t app = nullptr;  // the handler reads nothing of the application
  for (const char* path : {"/card.html", "/card.js", "/card.css", "/tokens.css"}) {
    auto r = ask(app, "card", "GET", path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_FALSE(r.body.empty()) << path;
  }
  EXPECT_EQ(ask(app, "card", "GET", "/card.html").header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(ask(app, "card", "GET", "/card.js").header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(ask(app, "card", "GET", "/card.html").body.find("id=\"mp-sdk\""), std::string::npos);
  EXPECT_NE(ask(app, "card", "GET", "/tokens.css").body.find("--qlm-color-bg: #030c15"), std::string::npos);

  struct Refusal {
    const char* label;
    const char* method;
    const char* path;
    int status;
  };
  for (const auto& r : {Refusal{"main", "GET", "/card.html", 404}, Refusal{"confirm", "GET", "/card.js", 404},
                        Refusal{"card", "POST", "/card.js", 405}, Refusal{"card", "HEAD", "/card.js", 405},
                        Refusal{"card", "GET", "/", 404}, Refusal{"card", "GET", "/CARD.HTML", 404},
                        Refusal{"card", "GET", "/card.html/", 404}}) {
    auto answer = ask(app, r.label, r.method, r.path);
    EXPECT_EQ(answer.status, r.status) << r.label << " " << r.method << " " << r.path;
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
    std::vector<std::string> names;
    for (const auto& [name, value] : answer.headers) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Content-Type", "Content-Security-Policy", "X-Content-Type-Options",
                                        "Cache-Control", "Referrer-Policy", "Permissions-Policy"}));
  }
}

TEST(CardPage, ThePolicyListsTheProvidersAddressesInOrder) {
  platform::CardProviderSettings p;
  p.sdk_script = "https://sdk.example/js/v2";
  p.static_host = "https://static.example";
  p.api_host = "https://api.example";
  p.secure_fields = "https://fields.example";
  p.static_api = "https://sapi.example";
  p.site_host = "https://site.example";
  EXPECT_EQ(card_page_policy(p),
            "default-src 'none'; script-src 'self' https://sdk.example/js/v2 "
            "https://static.example/frontend-assets/op-cho-bricks/; "
            "style-src 'self' 'unsafe-inline' https://static.example/frontend-assets/; img-src 'self' data: "
            "https://static.example; "
            "font-src https://static.example; connect-src ipc: http://ipc.localhost https://api.example "
            "https://fields.example "
            "https://static.example/frontend-assets/op-cho-bricks/; frame-src https://sapi.example "
            "https://fields.example "
            "https://site.example; child-src https://sapi.example https://fields.example "
            "https://site.example; form-action 'none'; "
            "worker-src 'none'; manifest-src 'none'; media-src 'none'; object-src 'none'; base-uri 'none'; "
            "frame-ancestors 'none'");
}

TEST(CardProfiles, RemovalNeverFollowsALinkOutOfTheTree) {
  test::TempFolder dir;
  const auto outside = dir.path() / "outside";
  std::filesystem::create_directories(outside / "keep");
  std::ofstream(outside / "keep" / "file.txt") << "precious";
  const auto profile = dir.path() / "root" / std::string(32, 'a');
  std::filesystem::create_directories(profile / "data" / "deep");
  std::ofstream(profile / "data" / "deep" / "cookie") << "x";
  QLM_PLANT_LINK(outside, profile / "data" / "link-to-outside", true);
  QLM_PLANT_LINK(outside / "keep" / "file.txt", profile / "file-link", false);
  EXPECT_TRUE(remove_dir_with_retry(profile, std::chrono::seconds(2), std::chrono::milliseconds(10)));
  EXPECT_FALSE(std::filesystem::exists(profile));
  EXPECT_TRUE(std::filesystem::exists(outside / "keep" / "file.txt"));
  // A path that never existed is gone at once.
  EXPECT_TRUE(
      remove_dir_with_retry(dir.path() / "none", std::chrono::seconds(0), std::chrono::milliseconds(10)));
}

TEST(CardProfiles, TheStartUpSweepTakesOnlyProfileFolders) {
  test::TempFolder dir;
  const auto root = dir.path() / "card-webview";
  const auto stale = root / "0123456789abcdef0123456789abcdef";
  std::filesystem::create_directories(stale / "data");
  const std::vector<std::filesystem::path> kept{root / "FEDCBA9876543210FEDCBA9876543210",
                                                root / std::string(31, 'a'), root / std::string(33, 'a')};
  for (const auto& k : kept) std::filesystem::create_directories(k);
  std::ofstream(root / std::string(32, 'b')) << "a file named like a profile";

  remove_stale_card_profiles_in(root);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(stale) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(std::filesystem::exists(stale));
  for (const auto& k : kept) EXPECT_TRUE(std::filesystem::exists(k)) << k;
  EXPECT_TRUE(std::filesystem::exists(root / std::string(32, 'b')));
}

TEST(CardProfiles, TheStartUpSweepNeverEntersALink) {
  test::TempFolder dir;
  const auto root = dir.path() / "card-webview";
  const auto stale = root / "0123456789abcdef0123456789abcdef";
  std::filesystem::create_directories(stale / "data");
  const auto outside = dir.path() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "file") << "x";
  QLM_PLANT_LINK(outside, root / std::string(32, 'c'), true);

  remove_stale_card_profiles_in(root);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(stale) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::is_symlink(root / std::string(32, 'c')));
  EXPECT_TRUE(std::filesystem::exists(outside / "file"));

  // A root that is itself a link is not entered.
  const auto linked_root = dir.path() / "linked-root";
  std::filesystem::create_directories(outside / std::string(32, 'd'));
  QLM_PLANT_LINK(outside, linked_root, true);
  remove_stale_card_profiles_in(linked_root);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(std::filesystem::exists(outside / std::string(32, 'd')));
}

TEST(CardProfiles, TheSweepSkipsAnEntryItCannotReadAndGoesOn) {
  test::TempFolder dir;
  const auto root = dir.path() / "card-webview";
  const std::string first(32, 'a'), second(32, 'e');
  std::filesystem::create_directories(root / first);
  std::filesystem::create_directories(root / second);
  // The listing as the system gives it, with an entry that could not be read between the two.
  const FolderLister with_an_unreadable_entry = [&](const std::filesystem::path& folder) {
    auto entries = list_folder_entries(folder);
    if (entries) entries->insert(entries->begin() + 1, std::nullopt);
    return entries;
  };
  remove_stale_card_profiles_in(root, with_an_unreadable_entry);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((std::filesystem::exists(root / first) || std::filesystem::exists(root / second)) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(std::filesystem::exists(root / first));
  EXPECT_FALSE(std::filesystem::exists(root / second));
  EXPECT_TRUE(std::filesystem::exists(root));

  // The system's own listing leaves "." and ".." out and fails for a folder that is not there.
  std::filesystem::create_directories(root / "x");
  EXPECT_EQ(list_folder_entries(root), (FolderListing{std::string("x")}));
  EXPECT_EQ(list_folder_entries(dir.path() / "none"), std::nullopt);
}

}  // namespace
}  // namespace qlm::pay
