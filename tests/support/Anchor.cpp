// The one file of a test library whose own files are all compiled into its
// <name>_own library (see cmake/SharedTestCode.cmake): a library needs one.
