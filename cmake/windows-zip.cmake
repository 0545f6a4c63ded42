# Makes the Windows zip (make windows): run by the windows_zip target as
#   cmake -DSOURCE=... -DDEPS=... -DPROGRAMS="a.exe;b.exe" -DSTAGE=dir
#         -DZIP=file.zip -DVERSION=x.y.z -P windows-zip.cmake
# The zip holds one folder named as the zip: the programs, README.txt
# (with Windows line ends, for Notepad), the samples and the licence texts
# of the libraries linked into the programs.
get_filename_component(top ${ZIP} NAME_WLE)
set(folder ${STAGE}/${top})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder}/samples ${folder}/licenses)

file(COPY ${PROGRAMS} DESTINATION ${folder})
foreach(sample HELMETS.DAT HELMET.PCX DRIVERS.DAT RIDEZIR.DAT)
  file(COPY ${SOURCE}/samples/${sample} DESTINATION ${folder}/samples)
endforeach()

set(PROJECT_VERSION ${VERSION})
configure_file(${SOURCE}/windows/README.txt.in ${folder}/README.txt @ONLY NEWLINE_STYLE CRLF)
foreach(library SDL2 libpng zlib)
  file(GLOB text ${DEPS}/share/licenses/${library}/*)
  list(LENGTH text count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "no licence text of ${library} in ${DEPS}/share/licenses")
  endif()
  configure_file(${text} ${folder}/licenses/${library}.txt COPYONLY)
endforeach()
configure_file(${DEPS}/VERSIONS ${folder}/licenses/VERSIONS.txt NEWLINE_STYLE CRLF)

get_filename_component(zip_folder ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_folder})
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${top}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(SIZE ${ZIP} size)
message(STATUS "made ${ZIP} (${size} bytes)")
