# Writes the manual page IN as it reads on Windows to OUT: the same source
# with the register WN set, so that the parts for Windows show and those for
# POSIX systems do not.
file(READ "${IN}" page)
file(WRITE "${OUT}" ".nr WN 1\n${page}")
