#pragma once

class CommandContext;
class NCmd;

// The imports of outside programs' results, as the command table runs them.
bool ImportQuorinIdentificationsCommand(NCmd& command, CommandContext& context); // 40861
bool ImportSuperHirnResultsCommand(NCmd& command, CommandContext& context); // 41075
bool ImportSuperHirnAndMSDataCommand(NCmd& command, CommandContext& context); // 41074
/// Shows the trace of a failed superHirn run in a text report.
void InstallSuperHirnTraceReport();
