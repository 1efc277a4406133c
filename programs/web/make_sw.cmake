# Writes the service worker: its cache is named after the contents of the files it keeps.
# cmake -DDIR=<page dir> -DTEMPLATE=<sw.js.in> -DFILES=<a;b;...> -P make_sw.cmake
set(hashes "")
set(quoted "")
foreach(f IN LISTS FILES)
  file(SHA256 ${DIR}/${f} h)
  string(APPEND hashes "${f}:${h};")
  list(APPEND quoted "'${f}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 GS_CACHE_VERSION)
list(JOIN quoted ", " GS_CACHED_FILES)
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
