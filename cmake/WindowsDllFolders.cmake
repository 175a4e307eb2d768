# Where a Windows build finds the DLLs its programs load: Qt's, those of the
# libraries on CMAKE_PREFIX_PATH (the client libraries and ICU of
# scripts/windows/superbuild) and the compiler's runtime. The suites run
# under Wine with them (VelmoraTesting.cmake); the zip and the installer take
# what the programs need from them (WindowsPackaging.cmake).
set(VELMORA_WINDOWS_DLL_DIRS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    foreach(dir ${prefix}/bin ${prefix}/lib)
        if(IS_DIRECTORY ${dir})
            list(APPEND VELMORA_WINDOWS_DLL_DIRS ${dir})
        endif()
    endforeach()
endforeach()
foreach(runtime_dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(runtime_dir ${runtime_path} DIRECTORY)
    list(APPEND VELMORA_WINDOWS_DLL_DIRS ${runtime_dir})
endforeach()
