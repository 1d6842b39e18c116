#pragma once

// Fixed host names and links of the marketplace and of the maker. Tests and the end-to-end run
// point these hosts at loopback through the host map of net/host_map.h, never by changing them.
// The marketplace is reached over https only: it answers plain HTTP with a redirect and sets its
// login cookies Secure, and plain HTTP would carry the seller's session and token in the clear.
namespace qv::hosts {

inline constexpr char kLogin[] = "login.taobao.com";         // https
inline constexpr char kMainWeb[] = "www.taobao.com";         // https, in redirectURL
inline constexpr char kCrm[] = "crm.taobao.com";             // https
inline constexpr char kNameCard[] = "tradecard.taobao.com";  // https
inline constexpr char kTokenCookieDomain[] = "crm.taobao.com";
inline constexpr char kMarketplaceDomain[] = "taobao.com";   // every marketplace host is under it
inline constexpr char kLoginAccountName[] = "quorvane";      // after loginId=cntaobao
inline constexpr char kMaker[] = "update.quorvane.example";  // https

inline constexpr char kMakerHomeLink[] = "https://update.quorvane.example/";
inline constexpr char kMakerGroupLink[] = "https://qm.qq.com/";
inline constexpr char kMakerTechLink[] = "tencent://message/?uin=10000";
inline constexpr char kMakerSalesLink[] = "tencent://message/?uin=10001";

}  // namespace qv::hosts
