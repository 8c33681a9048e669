# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS of
# cmake/QvDebian.cmake). CPack gives every package with a shared library in the loader's
# folders a postinst and a postrm that call ldconfig. Debian's library packages activate the
# loader's trigger instead and have no maintainer script, so that dpkg -r removes them whole
# (a package with a postrm stays behind in the state "config-files"). Each package is taken
# apart, its maintainer scripts dropped (CPack writes no other ones here), the trigger added
# where it has a shlibs file, and built again owned by root.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  if(EXISTS ${tree}/DEBIAN/shlibs)
    file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
