// A library whose only export, GetModuleFileNameExA, forwards to the system's
// (see late_psapi.def): the process table test copies it into place to make a
// PSAPI library appear between two path queries.
extern "C" int VessikLatePsapiMarker() { return 1; }
