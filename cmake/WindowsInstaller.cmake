# The Windows installer, run by CPack's External generator (WindowsPackaging.cmake)
# once the folder it packs is installed in CPACK_TEMPORARY_DIRECTORY:
# scripts/windows/msi.sh makes velmora-hytek-<version>-x64.msi of its files
# with wixl; CPack puts it beside the zip.
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/velmora-hytek-${CPACK_PACKAGE_VERSION}-x64.msi)
execute_process(COMMAND ${CPACK_VELMORA_MSI_SCRIPT} ${CPACK_TEMPORARY_DIRECTORY} ${msi} ${CPACK_PACKAGE_VERSION}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
