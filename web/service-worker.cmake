# Makes site/sw.js from web/service-worker.js once the rest of the site is
# built (web/CMakeLists.txt):
#
#   cmake -DSITE=... -DTEMPLATE=... -DVERSION=... -P service-worker.cmake
#
# The worker keeps every file of SITE (the page's address ./ among them)
# and names its cache VERSION-DIGEST, the digest taken over the files'
# names and contents, so that any change of the site gives a new cache.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(listed "'./'")
set(summary "")
foreach(name ${files})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND summary "${name} ${digest}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 digest "${summary}")
string(SUBSTRING ${digest} 0 16 digest)
set(HELMET_CACHE_VERSION "${VERSION}-${digest}")
set(HELMET_SITE_FILES "${listed}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
