# Writes to OUT the README for the users of the installed programs: the
# parts of the repository's README.md at IN that speak of using them (its
# opening, and the sections named below), without those for maintainers
# (building, testing, packaging).
#   cmake -DIN=README.md -DOUT=build/README.md -P cmake/user-readme.cmake
set(user_sections "Trying the installed programs" "brdpatch" "brdclone" "Why a run failed" "In scripts" "Line ends"
                  "Replacing an output")
file(STRINGS "${IN}" lines)
set(keep TRUE)
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.*)$")
    list(FIND user_sections "${CMAKE_MATCH_1}" found)
    if(found EQUAL -1)
      set(keep FALSE)
    else()
      set(keep TRUE)
    endif()
  endif()
  if(keep)
    string(APPEND text "${line}\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${text}")
