// Who the web bridge lets in, by the Host and Origin headers alone: every
// shape the end-to-end serve tests send, and hostile ones a browser or a
// rebinding attack could produce, each with the answer the bridge gives.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "idcard/serve/access_policy.h"

using idcard::serve::Access;
using idcard::serve::CallerHeaders;
using idcard::serve::CheckAccess;
using idcard::serve::OriginPolicy;
using idcard::serve::SerialiseOrigin;

namespace {

constexpr int kPort = 24810;
const std::string kPms = "https://pms.example";
const std::string kPortText = std::to_string(kPort);
const std::string kOwnHost = "127.0.0.1:" + kPortText;

// What a request is answered: nothing (let in) or the refusal's error, and
// for a page let in the origin it is told it may read as.
struct Outcome {
    std::string error;  // empty: let in
    std::optional<std::string> allowOrigin;
};

Outcome Check(const std::vector<std::string>& hosts, const std::vector<std::string>& origins) {
    Access access = CheckAccess(CallerHeaders{hosts, origins, {}, "/v1/read"}, kPort, OriginPolicy({kPms}, kPort));
    if (access.refusal) {
        EXPECT_EQ(403, access.refusal->status);
        EXPECT_FALSE(access.allowOrigin);
        return {access.refusal->error, std::nullopt};
    }
    return {"", access.allowOrigin};
}

struct HostCase {
    std::vector<std::string> hosts;
    bool allowed;
};

TEST(AccessPolicy, HostMustNameTheBridgeWithItsPort) {
    const std::string longName(10000, 'a');
    const HostCase cases[] = {
        {{"127.0.0.1:" + kPortText}, true},
        {{"localhost:" + kPortText}, true},
        {{"[::1]:" + kPortText}, true},
        {{"LOCALHOST:" + kPortText}, true},  // host names are not case-sensitive
        {{"LocalHost:" + kPortText}, true},
        // Another name, though it may resolve to the loopback (DNS rebinding).
        {{"evil.test:" + kPortText}, false},
        {{"evil.example:" + kPortText}, false},
        {{"localhost.evil.test:" + kPortText}, false},
        {{"127.0.0.1.evil.example:" + kPortText}, false},
        {{"evil.example:" + kPortText + ".127.0.0.1:" + kPortText}, false},
        // Other loopback or local spellings of the address.
        {{"127.0.0.2:" + kPortText}, false},
        {{"0.0.0.0:" + kPortText}, false},
        {{"2130706433:" + kPortText}, false},
        {{"[0:0:0:0:0:0:0:1]:" + kPortText}, false},
        {{"::1:" + kPortText}, false},
        {{"[::ffff:127.0.0.1]:" + kPortText}, false},
        // The port: missing, another, the same number spelt otherwise.
        {{"127.0.0.1"}, false},
        {{"localhost"}, false},
        {{"[::1]"}, false},
        {{"127.0.0.1:"}, false},
        {{"127.0.0.1:" + std::to_string(kPort + 1)}, false},
        {{"127.0.0.1:0" + kPortText}, false},
        {{"127.0.0.1:80"}, false},
        // Trailing dot, user info, a path, stray bytes.
        {{"localhost.:" + kPortText}, false},
        {{"127.0.0.1.:" + kPortText}, false},
        {{"user@127.0.0.1:" + kPortText}, false},
        {{"evil.example@127.0.0.1:" + kPortText}, false},
        {{"127.0.0.1:" + kPortText + "@evil.example"}, false},
        {{"127.0.0.1:" + kPortText + "/"}, false},
        {{"127.0.0.1:" + kPortText + std::string(1, '\0')}, false},
        {{std::string("127.0.0.1\0:", 11) + kPortText}, false},
        // Whitespace the HTTP library left in the value.
        {{" 127.0.0.1:" + kPortText}, false},
        {{"127.0.0.1:" + kPortText + " "}, false},
        {{"127.0.0.1 :" + kPortText}, false},
        {{"127.0.0.1:" + kPortText + "\t"}, false},
        // Empty, very long.
        {{""}, false},
        {{longName}, false},
        {{"127.0.0.1:" + kPortText + longName}, false},
        {{longName + "127.0.0.1:" + kPortText}, false},
        // None, or more than one (even the same twice).
        {{}, false},
        {{"127.0.0.1:" + kPortText, "evil.test"}, false},
        {{"evil.test", "127.0.0.1:" + kPortText}, false},
        {{"127.0.0.1:" + kPortText, "127.0.0.1:" + kPortText}, false},
    };
    for (const HostCase& c : cases) {
        std::string shown = c.hosts.empty() ? "(none)" : c.hosts.front().substr(0, 60);
        if (c.hosts.size() > 1) shown += " + " + c.hosts[1];
        SCOPED_TRACE("Host: " + shown);
        Outcome outcome = Check(c.hosts, {});
        EXPECT_EQ(c.allowed ? "" : "host_not_allowed", outcome.error);
        EXPECT_FALSE(outcome.allowOrigin);
    }
}

TEST(AccessPolicy, HostIsCheckedAgainstTheConfiguredPort) {
    OriginPolicy policy({}, 8080);
    EXPECT_FALSE(idcard::serve::CheckHost({"localhost:8080"}, 8080).refusal);
    EXPECT_TRUE(idcard::serve::CheckHost({"localhost:" + kPortText}, 8080).refusal);
    EXPECT_FALSE(CheckAccess({{"[::1]:8080"}, {"http://[::1]:8080"}, {}, "/v1/read"}, 8080, policy).refusal);
    EXPECT_TRUE(CheckAccess({{"[::1]:8080"}, {"http://[::1]:" + kPortText}, {}, "/v1/read"}, 8080, policy).refusal);
}

struct OriginCase {
    std::vector<std::string> origins;
    bool allowed;
};

TEST(AccessPolicy, OriginMustBeOnTheListWhole) {
    const OriginCase cases[] = {
        // The allow-list, and the bridge's own pages on each of its names.
        {{kPms}, true},
        {{"http://127.0.0.1:" + kPortText}, true},
        {{"http://localhost:" + kPortText}, true},
        {{"http://[::1]:" + kPortText}, true},
        // Near misses of an allowed origin.
        {{"https://pms.example.evil.test"}, false},
        {{"http://pms.example"}, false},
        {{"https://pms.example:8443"}, false},
        {{"https://pms.example:443"}, false},  // browsers leave the default port out
        {{"https://pms.exampl"}, false},
        {{"https://sub.pms.example"}, false},
        {{"https://pms.example."}, false},
        {{"https://user@pms.example"}, false},
        {{"HTTPS://PMS.EXAMPLE"}, false},  // compared byte for byte, as browsers serialise
        {{"https://PMS.example"}, false},
        {{"http://LOCALHOST:" + kPortText}, false},
        // An allowed origin with a path, a trailing slash, a query.
        {{"https://pms.example/"}, false},
        {{"https://pms.example/desk"}, false},
        {{"https://pms.example?x"}, false},
        {{"http://127.0.0.1:" + kPortText + "/"}, false},
        // The bridge's own names on another port or scheme.
        {{"http://127.0.0.1:" + std::to_string(kPort + 1)}, false},
        {{"https://127.0.0.1:" + kPortText}, false},
        {{"http://127.0.0.1"}, false},
        {{"http://localhost.:" + kPortText}, false},
        // Opaque origins: sandboxed frames, files, other schemes.
        {{"null"}, false},
        {{"file://"}, false},
        {{"file:///C:/desk.html"}, false},
        {{"chrome-extension://abcdef"}, false},
        {{"https://evil.test"}, false},
        // Empty, whitespace, very long.
        {{""}, false},
        {{" " + kPms}, false},
        {{kPms + " "}, false},
        {{kPms + std::string(1, '\0')}, false},
        {{kPms + std::string(10000, 'a')}, false},
        // More than one, even the allowed one twice.
        {{kPms, "https://evil.test"}, false},
        {{"https://evil.test", kPms}, false},
        {{kPms, kPms}, false},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE("Origin: " + c.origins.front().substr(0, 60) + (c.origins.size() > 1 ? " + more" : ""));
        Outcome outcome = Check({kOwnHost}, c.origins);
        EXPECT_EQ(c.allowed ? "" : "origin_not_allowed", outcome.error);
        if (c.allowed) {
            EXPECT_EQ(c.origins.front(), outcome.allowOrigin);
        }
    }
}

TEST(AccessPolicy, NoOriginIsLetInWithoutCors) {
    Outcome outcome = Check({kOwnHost}, {});
    EXPECT_EQ("", outcome.error);
    EXPECT_FALSE(outcome.allowOrigin);
}

TEST(AccessPolicy, TheHostIsRefusedBeforeTheOriginIsLookedAt) {
    EXPECT_EQ("host_not_allowed", Check({"evil.example:" + kPortText}, {kPms}).error);
    EXPECT_EQ("host_not_allowed", Check({"evil.example:" + kPortText}, {"https://evil.example"}).error);
    EXPECT_EQ("host_not_allowed", Check({}, {"null"}).error);
}

TEST(AccessPolicy, RefusalsCarryTheBridgesAnswer) {
    Access host = CheckAccess({{"evil.test"}, {}, {}, "/v1/read"}, kPort, OriginPolicy({}, kPort));
    ASSERT_TRUE(host.refusal);
    EXPECT_STREQ("This service answers only to 127.0.0.1, localhost or [::1] with its port.", host.refusal->message);
    Access origin = CheckAccess({{kOwnHost}, {"null"}, {}, "/v1/read"}, kPort, OriginPolicy({}, kPort));
    ASSERT_TRUE(origin.refusal);
    EXPECT_STREQ("This page's origin is not on the service's allow-list (--allow-origin).", origin.refusal->message);
}

// A browser says where a request comes from (Sec-Fetch-Site). Under /v1/,
// one that does not come from the bridge's own page must carry an allowed
// Origin: an <img> or <script> of another page carries none. A request
// that says nothing of either (a program, curl) is let in as before.
TEST(AccessPolicy, AnotherPagesRequestWithoutOriginIsRefused) {
    const struct {
        std::vector<std::string> sites;
        std::vector<std::string> origins;
        std::string path;
        const char* error;  // empty: let in
    } cases[] = {
        {{}, {}, "/v1/read", ""},                 // a program
        {{"same-origin"}, {}, "/v1/events", ""},  // the demo page's EventSource
        {{"same-origin"}, {}, "/v1/status", ""},
        {{"same-site"}, {}, "/v1/events", "origin_not_allowed"},  // an <img> on another loopback port
        {{"same-site"}, {}, "/v1/read", "origin_not_allowed"},
        {{"cross-site"}, {}, "/v1/status", "origin_not_allowed"},  // a <script> of a web site
        {{"none"}, {}, "/v1/status", "origin_not_allowed"},        // typed into the address bar
        {{"SAME-ORIGIN"}, {}, "/v1/events", "origin_not_allowed"},
        {{""}, {}, "/v1/events", "origin_not_allowed"},
        {{"same-origin", "cross-site"}, {}, "/v1/events", "origin_not_allowed"},
        {{"same-origin", "same-origin"}, {}, "/v1/events", "origin_not_allowed"},
        // The demo page itself may be opened from anywhere.
        {{"cross-site"}, {}, "/", ""},
        {{"none"}, {}, "/", ""},
        {{"cross-site"}, {}, "/v1", ""},  // no endpoint: 404 later
        // With an Origin, the allow-list decides, whatever the site.
        {{"cross-site"}, {kPms}, "/v1/read", ""},
        {{"same-site"}, {"http://127.0.0.1:" + kPortText}, "/v1/events", ""},
        {{"same-site"}, {"http://127.0.0.1:8080"}, "/v1/events", "origin_not_allowed"},
        {{"same-origin"}, {"https://evil.test"}, "/v1/read", "origin_not_allowed"},
    };
    OriginPolicy policy({kPms}, kPort);
    for (const auto& c : cases) {
        SCOPED_TRACE("Sec-Fetch-Site: " + (c.sites.empty() ? std::string("(none)") : c.sites.front()) + " " + c.path +
                     (c.origins.empty() ? "" : " Origin: " + c.origins.front()));
        Access access = CheckAccess({{kOwnHost}, c.origins, c.sites, c.path}, kPort, policy);
        EXPECT_EQ(c.error, std::string(access.refusal ? access.refusal->error : ""));
    }
    Access refused = idcard::serve::CheckFetchSite({{kOwnHost}, {}, {"same-site"}, "/v1/events"});
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(403, refused.refusal->status);
}

// --allow-origin takes an origin in any spelling a browser would serialise
// the same; the list holds the serialised form, which is what is compared.
TEST(AccessPolicy, AllowedOriginsAreSerialisedOrRefused) {
    const struct {
        const char* given;
        std::optional<std::string> serialised;
    } cases[] = {
        {"https://pms.example", "https://pms.example"},
        {"HTTPS://PMS.Example", "https://pms.example"},
        {"https://pms.example:443", "https://pms.example"},
        {"http://pms.example:80", "http://pms.example"},
        {"https://pms.example:8443", "https://pms.example:8443"},
        {"http://pms.example:443", "http://pms.example:443"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://[::1]", "http://[::1]"},
        {"https://pms.example/", std::nullopt},
        {"https://pms.example/desk", std::nullopt},
        {"https://pms.example?x", std::nullopt},
        {"https://pms.example#x", std::nullopt},
        {"https://user@pms.example", std::nullopt},
        {"https://pms.example.", std::nullopt},
        {"https://pms.example:", std::nullopt},
        {"https://pms.example:0", std::nullopt},
        {"https://pms.example:65536", std::nullopt},
        {"https://pms.example:+443", std::nullopt},
        {"https://pms example", std::nullopt},
        {"https://", std::nullopt},
        {"http://[::1", std::nullopt},
        {"http://[]", std::nullopt},
        {"http://[::1]x", std::nullopt},
        {"pms.example", std::nullopt},
        {"null", std::nullopt},
        {"file://", std::nullopt},
        {"ftp://pms.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--allow-origin ") + c.given);
        EXPECT_EQ(c.serialised, SerialiseOrigin(c.given));
    }
}

}  // namespace
