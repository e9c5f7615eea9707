# Fish completion for Composer: fish's own, with the package names and the
# scripts from tabrake.
#
# fish reads only the first composer.fish along $fish_complete_path.
# Installed in a vendor_completions.d directory, this file comes before
# fish's own (share/fish/completions/composer.fish), so it loads fish's own
# itself and keeps what it offers (commands and options with their
# descriptions, files where it takes them), except its package names and
# scripts: fish's own reads composer.json and composer.lock by starting
# Python on every Tab, only right after `composer update` and a few more
# commands, and knows neither -d nor global. Here tabrake answers the whole
# line once per Tab: it parses Composer's command line itself (-d,
# --working-dir, global, COMPOSER) and reads the project as Composer would.
# Where tabrake says the word is not its own, fish's own commands and
# options answer; where it cannot read the project, or a signal ended it,
# nothing does, fish's own commands and options neither. fish's own
# package and script helpers answer only where there is no tabrake to ask.
# fish's own starts no Composer, so no plugin of the project runs.

# fish's own completion for composer: the next composer.fish along the path,
# or fish's own directory's when this file is not on the path.
set -l self (status current-filename)
set -l own
set -l after_self false
for file in $fish_complete_path/composer.fish
    if test "$file" = "$self"
        set after_self true
    else if $after_self; and test -f $file
        set own $file
        break
    end
end
if not $after_self; and test -f $__fish_data_dir/completions/composer.fish
    set own $__fish_data_dir/completions/composer.fish
end
if set -q own[1]
    source $own
end

# Registered after fish's own, whose entries fish then tries later: where
# both offer a word, tabrake's description wins, Composer's own from the
# command table (fish's list lacks commands such as bump and its texts
# date from older Composers). Where tabrake answers, no files; elsewhere
# files are offered where fish's own offers them.
complete -c composer -f -n __tabrake_composer_answers -a '$__tabrake_composer_names'
# Candidates that tabrake gives in an order of their own (versions, newest
# first: status 5) are shown in that order.
complete -c composer -f -k -n __tabrake_composer_answers_in_order -a '$__tabrake_composer_names'

# fish's own entries hold only where tabrake could read the project: on a
# project that it cannot read, nothing is offered, fish's own commands and
# options neither. Its two conditions are wrapped to say so.
for kind in needs_command using_command
    if functions -q __fish_composer_$kind
        functions -e __tabrake_composer_own_$kind
        functions -c __fish_composer_$kind __tabrake_composer_own_$kind
        functions -e __fish_composer_$kind
        function __fish_composer_$kind -V kind
            __tabrake_composer_readable; and __tabrake_composer_own_$kind $argv
        end
    end
end

# fish's own package and script helpers answer only where there is no
# tabrake to ask. Where tabrake is there, its names hold every package and
# script that these helpers would read, and more: where it hands the word
# to Composer's own, or names a directory, they would add no right name;
# where it cannot read the project, they would read the same files. fish's
# own entries still call them where fish's own would.
for kind in required_packages installed_packages scripts
    if functions -q __fish_composer_$kind
        functions -e __tabrake_composer_own_$kind
        functions -c __fish_composer_$kind __tabrake_composer_own_$kind
        functions -e __fish_composer_$kind
        function __fish_composer_$kind -V kind
            test "$__tabrake_composer_status" = 127
            and __tabrake_composer_own_$kind $argv 2>/dev/null
        end
    end
end

# Succeeds where tabrake answers the token under the cursor, and sets
# __tabrake_composer_names to its candidates: every name of the set (fish
# matches them against the token, and escapes them). tabrake runs once per
# request (directory, line and cursor): the conditions of both entries
# above ask, and the answer is kept for the next asking of the same
# request. With TABRAKE_SHELL, tabrake lists only names that Composer
# accepts: a crafted manifest can then put no tab (the start of a
# description to fish), no line feed and no control character in a
# candidate. The command starts with TABRAKE_SHELL=fish, the mark that
# fish_job_summary below keeps quiet on.
function __tabrake_composer_answers
    __tabrake_composer_ask
    # 1: the project's files cannot be read or decoded. fish's own helpers
    # would read them too, and on a file without end (a link to
    # /proc/self/pagemap) would not come back: no names, and no hand-over.
    # The same where a signal ended tabrake (memory ran out).
    contains -- "$__tabrake_composer_status" 0 1
    or test "$__tabrake_composer_status" -gt 128 2>/dev/null
end

# Succeeds where tabrake's candidates for the token are to be shown in the
# order given (status 5).
function __tabrake_composer_answers_in_order
    __tabrake_composer_ask
    test "$__tabrake_composer_status" = 5
end

# Fails where tabrake could not read the project (status 1) or was ended
# by a signal. fish tries the entries registered last first, so tabrake
# has been asked for this Tab by the time fish's own conditions ask this,
# a hundred times a Tab: the status is only read.
function __tabrake_composer_readable
    test "$__tabrake_composer_status" != 1
    and not test "$__tabrake_composer_status" -gt 128 2>/dev/null
end

# Runs tabrake for the request, unless it has been asked already, and sets
# __tabrake_composer_names and __tabrake_composer_status.
function __tabrake_composer_ask
    # The whole process, and the cursor within it: the process up to the
    # cursor is the start of it.
    set -l line (commandline -p | string collect -N)
    set -l point (commandline -cp | string collect -N | string length)
    set -l request $PWD\n$point\n$line
    if test "$request" != "$__tabrake_composer_request"
        set -g __tabrake_composer_request $request
        # A tabrake removed under an open session: fish's own helpers
        # answer, and no command-not-found message on every Tab.
        set -g __tabrake_composer_names
        set -g __tabrake_composer_status 127
        if command -q tabrake
            set -g __tabrake_composer_names (TABRAKE_SHELL=fish COMP_LINE=$line \
                COMP_POINT=$point command tabrake 2>/dev/null)
            set -g __tabrake_composer_status $status
        end
    end
end

# The request is asked again at the next prompt.
function __tabrake_composer_forget --on-event fish_prompt
    set -e __tabrake_composer_request
    set -e __tabrake_composer_status
end

# fish reports a job that a signal ended, crashes (SIGABRT, SIGSEGV, ...)
# even inside a command substitution, through fish_job_summary, and it does
# so once the completion has ended. tabrake aborts when memory runs out;
# that is a Tab with no answer from it, not news to print over the prompt.
# So tabrake's own jobs, marked as above, are left out of the summary, and
# every other job goes to the fish_job_summary in place before (fish's own
# or the user's). Wrapped once, however often this file is read.
if functions -q fish_job_summary; and not functions -q __tabrake_composer_job_summary
    functions -c fish_job_summary __tabrake_composer_job_summary
    function fish_job_summary
        string match -q -- 'TABRAKE_SHELL=fish *' $argv[3]; and return
        __tabrake_composer_job_summary $argv
    end
end
