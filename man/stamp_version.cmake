# cmake -DPAGE=src -DOUT=dst -DVERSION=v -P stamp_version.cmake: copies the manual page
# PAGE to OUT with "txt2pcx VERSION" as the source field of its .TH line.
file(READ ${PAGE} text)
string(REGEX REPLACE "(\n\\.TH [^ \n]+ [^ \n]+ [^ \n]+ )\"txt2pcx\"" "\\1\"txt2pcx ${VERSION}\"" stamped "${text}")
if(stamped STREQUAL text)
  message(FATAL_ERROR "${PAGE}: no header of the form .TH NAME SECTION DATE \"txt2pcx\" ...")
endif()
file(WRITE ${OUT} "${stamped}")
