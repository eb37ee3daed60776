#include "platform/url.hpp"

#include <gtest/gtest.h>

#include "platform/loopback_origin.hpp"

namespace qlm::platform {
namespace {

TEST(UrlParser, SerialisesAsTheUrlStandardDoes) {
  struct Case {
    const char* in;
    const char* href;  // null: does not parse
  } cases[] = {
      {"http://example.com", "http://example.com/"},
      {"HTTP://EXAMPLE.COM:80/A?B#C", "http://example.com/A?B#C"},
      {"https://example.com:443/", "https://example.com/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"  http://example.com/\t\n  ", "http://example.com/"},
      {"http://exa\nmple.com/", "http://example.com/"},
      {"http:example.com/a", "http://example.com/a"},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"http:////example.com", "http://example.com/"},
      {"http://user:pa ss@host/", "http://user:pa%20ss@host/"},
      {"http://a@b@host/", "http://a%40b@host/"},
      {"http://@host/", "http://host/"},
      {"http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://[::1]/", "http://[::1]/"},
      {"http://[0:0:0:0:0:0:0:1]:80/", "http://[::1]/"},
      {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://%6c%6f%63alhost/", "http://localhost/"},
      {"http://LocalHost./", "http://localhost./"},
      {"http://b\xC3\xBC"
       "cher.example/",
       "http://xn--bcher-kva.example/"},
      {"http://B\xC3\x9C"
       "CHER.example/",
       "http://xn--bcher-kva.example/"},
      {"http://h/a/./b/../c/%2e%2E/d", "http://h/a/d"},
      {"http://h/a b/\"q\"?x y#z w", "http://h/a%20b/%22q%22?x%20y#z%20w"},
      {"http://h/?it's", "http://h/?it%27s"},
      {"http://h?", "http://h/?"},
      {"http://h#", "http://h/#"},
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"file://localhost/etc", "file:///etc"},
      {"ws://h:80/", "ws://h/"},
      // refused
      {"", nullptr},
      {"example.com", nullptr},
      {"1http://h/", nullptr},
      {"mailto:a@b", nullptr},
      {"http://", nullptr},
      {"http://user@/", nullptr},
      {"http://h:65536/", nullptr},
      {"http://h:8a/", nullptr},
      {"http://256.0.0.1/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://0x100000000/", nullptr},
      {"http://1.2.3.09/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[::1::2]/", nullptr},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"http://a b/", nullptr},
      {"http://a%20b/", nullptr},
      {"http://a%00b/", nullptr},
      {"http://a<b/", nullptr},
      {"http://a^b/", nullptr},
      {"http://xn--zz/", nullptr},
      // Hosts as the URL standard's UTS #46 processing has them.
      {"https://%e2%98%83", "https://xn--n3h/"},
      {"https://\xE2\x98\x83.example/", "https://xn--n3h.example/"},
      {"http://XN--BCHER-KVA.example/", "http://xn--bcher-kva.example/"},
      {"http://a.b.c.xn--pokxncvks", nullptr},
      {"http://xn--/", nullptr},
      {"http://a-.b-/", "http://a-.b-/"},
      {"http://ab--c.example/", "http://ab--c.example/"},
      {"http://a..b/", "http://a..b/"},
      {"http://fa\xC3\x9F.example/", "http://xn--fa-hia.example/"},  // non-transitional: ß stays
      {"http://%ff/", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.in);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.in << " parsed as " << (url ? url->href() : "");
    } else {
      ASSERT_TRUE(url.has_value()) << c.in;
      EXPECT_EQ(url->href(), c.href) << c.in;
    }
  }
}

TEST(UrlParser, ExposesParts) {
  const auto url = parse_url("https://u:p@Api.Example:8443/v1/x?q=1#f");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "api.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/v1/x");
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "f");
}

TEST(LoopbackOrigin, OnlyPlainHttpOnThisMachine) {
  struct Case {
    const char* in;
    bool yes;
  } cases[] = {
      {"http://127.0.0.1:3000", true},
      {"http://localhost/", true},
      {"HTTP://LOCALHOST:8080/", true},
      {"http://127.0.0.1", true},
      {"  http://127.0.0.1:1/\xE2\x80\x83", true},  // Unicode white space trimmed
      {"http://127.0.0.1.:80", true},               // the parser drops the trailing dot of IPv4
      {"http://0x7f.0.0.1/", true},
      {"http://2130706433", true},
      {"http://%31%32%37.0.0.1/", true},
      {"http://%6c%6f%63%61%6c%68%6f%73%74/", true},
      // IDNA maps full-width letters and digits and ideographic full stops to ASCII.
      {"http://\xEF\xBD\x8C\xEF\xBD\x8F\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x8C\xEF\xBD\x88\xEF\xBD\x8F"
       "\xEF\xBD\x93\xEF\xBD\x94/",
       true},
      {"http://127\xE3\x80\x82"
       "0\xE3\x80\x82"
       "0\xE3\x80\x82"
       "1/",
       true},
      {"http://127.0.0.1:3000/api", false},
      {"http://127.0.0.1//", false},
      {"http://user@127.0.0.1/", false},
      {"http://:pw@127.0.0.1/", false},
      {"http://127.0.0.1/?", false},
      {"http://127.0.0.1/?a=1", false},
      {"http://127.0.0.1/#x", false},
      {"https://127.0.0.1/", false},
      {"http://[::1]/", false},
      {"http://127.0.0.2/", false},
      {"http://localhost.evil.example/", false},
      {"http://localhostx/", false},
      {"http://localhost./", false},
      {"http://evil.example@127.0.0.1/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"ws://127.0.0.1/", false},
      {"127.0.0.1:3000", false},
      {"", false},
      {"http://127.0.0.1:99999/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_http_origin(c.in), c.yes) << c.in;
}

}  // namespace
}  // namespace qlm::platform
