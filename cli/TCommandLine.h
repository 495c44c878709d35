#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "cli/TRecordWriter.h"
#include "common/TCheckState.h"
#include "search/TSearchCriteria.h"

// A command line that cannot be run as written; what() says why, in words
// for the user.
class EUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The commands of kestrel-report.
enum class TCommand { Info, List, Tick, Comment, Find, Search, Export };

// An item as the command line names it: a path of names from the top level
// separated by "/" (empty, or "/", is the top level itself), or an ID.
struct TItemName {
  QString path;
  std::optional<qint64> id;
};

// The command line of kestrel-report as plain values. Parse checks the form
// of every argument; the report itself is not looked at here.
struct TCommandLine {
  // aArgs without the program name. Throws EUsageError.
  static TCommandLine Parse(const QStringList& aArgs);

  bool help = false;
  TCommand command = TCommand::Info;
  QString report;
  TOutputFormat format = TOutputFormat::Tsv;

  // ls: the folder; tick and comment: the item.
  TItemName item;
  // tick: the state to store; find and search: the state --tick stores.
  TCheckState state = TCheckState::csCheckedNormal;
  bool tickMatches = false;
  // comment: the text; find: the patterns.
  QString text;

  // search: every criterion but the folder's ID, which needs the report.
  TSearchCriteria criteria;
  std::optional<TItemName> searchFolder;

  // find and search.
  int pageSize = 1000;
  qint64 page = 1;
  bool sqlOnly = false;
};
