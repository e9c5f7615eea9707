# Fish completion for Composer: fish's own, with the package names of the
# project's composer.json from tabrake.
#
# fish reads only the first composer.fish along $fish_complete_path.
# Installed in a vendor_completions.d directory, this file comes before
# fish's own (share/fish/completions/composer.fish), so it loads fish's own
# itself and keeps all it offers (commands, options, scripts), except the
# package names: fish's own reads composer.json by starting Python on every
# Tab, only right after `composer update`, `composer remove` and a few more,
# and not after -d DIR or global. Here tabrake answers them, after the
# commands that take the project's own packages, in the right directory.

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

# fish's own package helpers become the fallback for a Tab that tabrake
# cannot answer; under their own names they answer nothing, since the
# completions below take their place.
for kind in required installed
    if functions -q __fish_composer_{$kind}_packages
        functions -e __tabrake_composer_own_$kind
        functions -c __fish_composer_{$kind}_packages __tabrake_composer_own_$kind
        functions -e __fish_composer_{$kind}_packages
        function __fish_composer_{$kind}_packages
        end
    end
end

# Reads the command line before the cursor and prints what a package name
# there needs, one item a line: the command (aliases resolved), the directory
# to run tabrake in ("" for here) and "global" or "local". Fails where the
# word under the cursor is no package argument.
function __tabrake_composer_request
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l command
    set -l dir
    set -l where local
    set -l positional 0
    # What the next word is: "dir" after -d, "value" after another option
    # that takes one, or nothing.
    set -l next
    for token in $tokens
        switch "$next"
            case dir
                set dir $token
                set next
                continue
            case value
                set next
                continue
        end
        switch $token
            case -d --working-dir
                set next dir
            case '--working-dir=*'
                set dir (string sub -s 15 -- $token)
            case '-d?*'
                set dir (string sub -s 3 -- $token)
            # Options of these commands that take the next word as their value.
            case -f --format --ignore --ignore-platform-req --prefer-install \
                --audit-format --apcu-autoloader-prefix --with
                test -n "$command"; and set next value
            case '-*'
            case '*'
                if test -n "$command"
                    set positional (math $positional + 1)
                else if test $token = global; and test $where = local
                    set where global
                else
                    set command $token
                end
        end
    end
    # The word under the cursor is an option's value.
    test -z "$next"; or return 1
    string match -q -- '-*' (commandline -ct); and return 1
    switch $command
        case u upgrade
            set command update
        case r
            set command require
        case why
            set command depends
        case why-not
            set command prohibits
        case info
            set command show
        case home
            set command browse
    end
    switch $command
        case update remove require reinstall bump suggests browse
        case depends prohibits show outdated
            # One package, then a version.
            test $positional -eq 0; or return 1
        case '*'
            return 1
    end
    printf "%s\n" $command "$dir" $where
end

function __tabrake_composer_packages
    set -l request (__tabrake_composer_request); or return
    set -l command $request[1]
    set -l dir $request[2]
    if test $request[3] = global
        set dir (__tabrake_composer_home)
    end
    # A leading ~ is the shell's to expand, and commandline has not.
    set dir (string replace -r -- '^~(?=/|$)' $HOME $dir)

    # tabrake lists every name after "update" (it never sees an empty word);
    # fish then matches them against the word being completed. With
    # TABRAKE_SHELL it lists only names that Composer accepts: a crafted
    # manifest can then put no tab (the start of a description to fish), no
    # line feed and no control character in a candidate. Each command starts
    # with TABRAKE_SHELL=fish, the mark that fish_job_summary below keeps
    # quiet on.
    set -l names
    if test -n "$dir"
        set names (TABRAKE_SHELL=fish command env --chdir=$dir \
            COMP_LINE='composer update' COMP_POINT=15 tabrake 2>/dev/null)
    else
        set names (TABRAKE_SHELL=fish COMP_LINE='composer update' \
            COMP_POINT=15 command tabrake 2>/dev/null)
    end
    if test $status -ne 0
        # fish's own helpers read composer.json and composer.lock here.
        test -z "$dir"; or return
        switch $command
            case update remove
                __tabrake_composer_own_required 2>/dev/null
            case depends prohibits show
                __tabrake_composer_own_installed 2>/dev/null
        end
        return
    end
    # Platform requirements cannot be updated, shown, reinstalled or bumped;
    # remove drops them from composer.json, require changes them, and why /
    # why-not explain them. This is Composer's own pattern for them.
    switch $command
        case remove require depends prohibits
        case '*'
            set names (string match -rvi -- '^(?:php(?:-64bit|-ipv6|-zts|-debug)?|hhvm|(?:ext|lib)-[a-z0-9](?:[_.-]?[a-z0-9]+)*|composer(?:-(?:plugin|runtime)-api)?)$' $names)
    end
    # Names already on the line are not offered again.
    set -l given (commandline -opc)
    for name in $names
        contains -- $name $given; or printf '%s\n' $name
    end
end

# Composer's home directory, as Composer finds it: $COMPOSER_HOME; else,
# where the system follows the XDG rules (an XDG_ variable is exported, or
# /etc/xdg exists), $XDG_CONFIG_HOME/composer (~/.config/composer) when it is
# a directory or ~/.composer is none; else ~/.composer.
function __tabrake_composer_home
    if test -n "$COMPOSER_HOME"
        echo $COMPOSER_HOME
        return
    end
    set -l home (string replace -r '/+$' '' -- $HOME)
    if string match -q 'XDG_*' (set -nx); or test -d /etc/xdg
        set -l xdg $home/.config/composer
        test -n "$XDG_CONFIG_HOME"; and set xdg $XDG_CONFIG_HOME/composer
        if test -d $xdg; or not test -d $home/.composer
            echo $xdg
            return
        end
    end
    echo $home/.composer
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

complete -c composer -f -n __tabrake_composer_request -a '(__tabrake_composer_packages)'
