# The Debian package (make package, or cpack in a build folder): the program with its private
# libraries and data, dependencies read from the shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME livro-icms)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipe livro-icms <livro-icms@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Livro de Apuração do ICMS (RS, regime simplificado) em PDF e texto")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Imprime o Livro de Apuração do ICMS dos estabelecimentos do Rio Grande do Sul\n\
 no regime simplificado como livro numerado, com termos de abertura e\n\
 encerramento: PDF no modelo gráfico, texto no modelo texto.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${LIVRO_PRIVATE_LIBDIR})
# The sRGB profile of the PDF/A output intent is read from icc-profiles-free at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, icc-profiles-free, poppler-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
