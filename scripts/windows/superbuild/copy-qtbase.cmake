# Copies Qt's base stage (FROM) into the Qt stage's folder (TO), where Serial
# Port and the SQL drivers are built against it and installed beside it:
# Qt's scripts and CMake files name the folder Qt was installed to, so they
# are made to name the copy.
#   cmake -DFROM=QTBASE_PREFIX -DTO=PREFIX -P copy-qtbase.cmake
file(COPY ${FROM}/ DESTINATION ${TO})
file(REMOVE ${TO}/.complete)
execute_process(COMMAND grep -rlIF ${FROM} ${TO}
                OUTPUT_VARIABLE naming OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" naming "${naming}")
foreach(file IN LISTS naming)
    file(READ ${file} text)
    string(REPLACE ${FROM} ${TO} text "${text}")
    file(WRITE ${file} "${text}")
endforeach()
