# Writes the checksum that ccache hashes in place of a precompiled header
# (its pch_external_checksum setting): the header's preprocessed text, which
# holds the content of every file it reads, and the options it was made
# with (KEY, the host's key, names them all).  clang writes the folder it
# was built in into the header itself, so hashing the header would keep two
# clones from ever sharing an object that reads it; the text is the same in
# every folder.  The compiler and the options of the object that reads the
# header are hashed by ccache itself.
#   cmake -DCOMPILER=... -DHEADER=... -DKEY=... -DOPTIONS="..." -DOUT=... -P PrecompiledHeaderSum.cmake
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(COMMAND ${COMPILER} ${options} -E -P -x c++ ${HEADER}
  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "preprocessing ${HEADER} failed: ${errors}")
endif()
string(SHA256 sum "${KEY}\n${OPTIONS}\n${text}")
file(WRITE ${OUT} "${sum}\n")
