#pragma once

#include <map>
#include <string>
#include <string_view>

// Where connections for a host go instead of the host's own address. The environment variable
// QUORVANE_HOST_MAP, read once at the first request, fills it, for example
//   QUORVANE_HOST_MAP=crm.taobao.com=127.0.0.1:5555,login.taobao.com=127.0.0.1:5556
// URLs, Host lines and cookie domains keep the real names; only the connection goes elsewhere.
// Tests set the map directly with set_host_map.
namespace qv::net {

using HostMap = std::map<std::string, std::string>;  // lower-case host -> "address:port"

// Entries "host=address:port" separated by ","; malformed entries are skipped.
HostMap parse_host_map(std::string_view text);

void set_host_map(HostMap map);

// The map in force (from the environment until set_host_map is called).
HostMap host_map();

}  // namespace qv::net
