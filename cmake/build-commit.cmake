# Writes OUTPUT, a C++ source defining lumvex::BuildCommit(), with the commit
# the programs are built from:
#  - in a checkout (SOURCE_DIR holds .git): git describe --always --dirty;
#  - in a tarball made by `make dist`: the commit git archive wrote into
#    cmake/source-commit (see .gitattributes);
#  - anywhere else (a copy of the files, a tarball unpacked inside some other
#    checkout, no git): "unknown". A git run from a folder that is not a
#    checkout's top would describe whatever repository encloses it.
# The file is rewritten only when the text changes, so an unchanged commit
# rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P build-commit.cmake
set(commit unknown)
if(EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND described MATCHES "^[-A-Za-z0-9._]+$")
      set(commit "${described}")
    endif()
  endif()
elseif(EXISTS "${SOURCE_DIR}/cmake/source-commit")
  # "DESCRIBE HASH" as git archive wrote it; DESCRIBE is empty without a tag.
  file(STRINGS "${SOURCE_DIR}/cmake/source-commit" archived LIMIT_COUNT 1)
  if(archived MATCHES "^([-A-Za-z0-9._]*) ([0-9a-f]+)$")
    if(CMAKE_MATCH_1)
      set(commit "${CMAKE_MATCH_1}")
    else()
      set(commit "${CMAKE_MATCH_2}")
    endif()
  endif()
endif()

set(text "// Written by cmake/build-commit.cmake at build time.
#include \"base/version.h\"

std::string_view lumvex::BuildCommit() { return \"${commit}\"; }
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
