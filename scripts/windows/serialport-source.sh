# Qt Serial Port, which Debian's qt6-base source does not carry: the one
# tarball the Windows build takes it from (Qt's public tag of the same version
# as qt6-base), with the commit of that tag and the tarball's sha256. Sourced
# by windows-build.sh and licence-papers.sh, read by the superbuild
# (scripts/windows/superbuild), whose Qt stage's key holds these values, so a
# new version builds Qt anew.
serialport_version=6.4.2
serialport_commit=a29d4f9bb7f6145a6bfe0a0bb3889412a7032bfb
serialport_sha256=711863bf49025b03799bfc6401803a4a72b804a0adbbe1b48c18bdcc4b1a2005
serialport_tarball=qtserialport-$serialport_version.tar.xz
