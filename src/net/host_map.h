#pragma once

#include <map>
#include <string>
#include <string_view>

// Where connections for a host go instead of the host's own address, and which certificate
// authorities https connections trust there. The environment variable QUORVANE_HOST_MAP, read
// once at the first request, fills it, for example
//   QUORVANE_HOST_MAP=crm.taobao.com=127.0.0.1:5555,login.taobao.com=127.0.0.1:5556,ca=/t/ca.pem
// URLs, Host lines and cookie domains keep the real names; only the connection goes elsewhere,
// and only to this machine: the map is a seam for a local test server, never a way to send the
// seller's session to another host. Tests set the map directly with set_host_map.
namespace qv::net {

struct HostMap {
  std::map<std::string, std::string> addresses;  // lower-case host -> loopback "address:port"
  // A PEM file that https connections trust instead of the system's bundle; empty: the bundle.
  std::string ca_file;
};

// Entries "host=address:port" and "ca=path" separated by ","; malformed entries are skipped. An
// address that is not loopback (127.0.0.0/8, [::1], localhost) is skipped with a line on stderr
// that names it.
HostMap parse_host_map(std::string_view text);

void set_host_map(HostMap map);

// The map in force (from the environment until set_host_map is called).
HostMap host_map();

}  // namespace qv::net
