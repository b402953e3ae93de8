// The limits rootlite-browse's server puts on its clients (see GuardedServer).
#ifndef ROOTLITE_TOOLS_SERVERLIMITS_H
#define ROOTLITE_TOOLS_SERVERLIMITS_H

#include <cstddef>

struct ServerLimits {
  int headerFields = 100;            // header fields of one request
  size_t headerBytes = 32 << 10;     // request line and header fields together
  double headSeconds = 10;           // to receive a whole request head, from its first byte
  double idleSeconds = 5;            // between requests on a kept-alive connection
  size_t requestsPerConnection = 100;
  int connectionsPerClient = 24;     // open at once from one address
  int workers = 48;                  // connections served at once
  int backlog = 128;
  size_t ranges = 200;               // byte ranges of one request, after merging (as JSROOT's most)
};

#endif
