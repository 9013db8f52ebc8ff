/*
 * Builds one shell command that uses openssl to make a two-day test CA and a P-256 server
 * certificate it signs, with `names` as subjectAltName, writing the PEM files into the current
 * directory.
 */
#include "https_server.h"

std::string testCaCommands(const std::string& names) {
  return "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca-key.pem -out ca.pem "
         "-days 2 -subj '/CN=lunvera test CA' && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
         "-nodes -keyout server-key.pem -out server.csr -subj '/CN=lunvera test server' && printf "
         "'subjectAltName=%s\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' '" +
         names +
         "' >server.ext && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 "
         "-extfile server.ext -out server.pem";
}
