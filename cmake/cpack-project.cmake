# Read by cpack before it installs the build into its staging folder: marks the install as
# cpack's, which then writes its record apart from that of a `make install` of the same build
# (cmake/install.cmake), so that `make package` or `make dist` after `make install` leaves
# `make uninstall` what it needs.
set(ENV{VANTREL_CPACK_INSTALL} 1)
