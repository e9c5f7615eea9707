# Read by fish at start-up from a vendor_conf.d directory, for composer.phar
# given with a path (./composer.phar, bin/composer.phar): fish loads a
# command's completion file only for a name it finds as a command, which
# such a path is not. So composer.phar.fish, the first along
# $fish_complete_path as fish would take it, is read here.
if status is-interactive
    for file in $fish_complete_path/composer.phar.fish
        if test -f $file
            source $file
            break
        end
    end
end
