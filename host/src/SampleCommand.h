// qvhost's sample command: makes the sample customers of every family through its module
// (QuorvelIB7, QuorvelAdo7, QuorvelClient7, loaded in turn), the only files the host
// ever creates: customers.fdb (Firebird), customers.sqlite (SQLite) and customers.cds (client
// data set), each with the table CUSTOMERS and its index BY_NAME.
#pragma once

#include <ostream>
#include <string>

namespace host {

// Makes each sample file in Folder (empty: samples::DefaultFolder()), the folder too, and
// writes "created PATH" for a file made or "exists PATH" for one already there (which is opened
// to check that it holds the samples). Raises samples::ESampleError naming the file when one
// cannot be made or opened; the files made before it stay. Each file appears whole or not at
// all: it is made under a hidden name beside it and renamed once closed. Raises EInterrupted
// after the file under way when Ctrl-C or SIGTERM came, EModuleError naming a module that
// cannot be found, loaded or started.
void RunSample(const std::string& Folder, std::ostream& Out);

} // namespace host
