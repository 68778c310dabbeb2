# bash completion for mosaikor-cli                                  -*- shell-script -*-
#
# Options; the values of --format, --font and --port; directories after -d; after -P the
# queues that "mosaikor-cli --list-printers" lists; otherwise the files of every kind the sheet
# takes (EPS and PostScript, JPEG, PNG and TIFF images, PDF files, SVG drawings; extension in
# any letter case) and the folders of the directory that -d names.
#
# What the user typed and what the listings return is text, never code: no eval (so not
# bash-completion's dequote either), no "compgen -W" over a queue list or a file name (compgen
# expands its word list), and the queue list comes from the mosaikor-cli found on PATH, never
# from the command word as typed.

# Word without its quotes, as the shell will pass it: 'a b', "a b" and a\ b give a b. A
# leading ~ or ~/ stands for the home folder; nothing else is expanded.
_mosaikor_cli_unquote()
{
    local word=$1 out="" c quote=""
    local -i i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote="" || out+=$c
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=""
            elif [[ $c == '\' && $((i + 1)) -lt ${#word} ]]; then
                ((i++))
                out+=${word:i:1}
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '\' ]]; then
            ((i++))
            out+=${word:i:1}
        else
            out+=$c
        fi
    done
    if [[ $out == "~" ]]; then
        out=$HOME
    elif [[ $out == "~/"* ]]; then
        out=$HOME/${out#"~/"}
    fi
    printf '%s' "$out"
}

# The directory that -d DIR, -dDIR, --directory DIR or --directory=DIR before the current word
# names, the last one winning; "." without one.
_mosaikor_cli_directory()
{
    local dir=. word
    local -i i
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --) break ;;
            -d | --directory)
                ((i++))
                [[ ${words[i]-} == "=" ]] && ((i++))
                ((i < cword)) && dir=$(_mosaikor_cli_unquote "${words[i]-}")
                ;;
            --directory=?*) dir=$(_mosaikor_cli_unquote "${word#--directory=}") ;;
            -d?*) dir=$(_mosaikor_cli_unquote "${word#-d}") ;;
        esac
    done
    printf '%s' "${dir:-.}"
}

# The files of every kind the sheet takes and the folders in the directory whose names begin
# with the current word. The glob takes the typed text literally (it is quoted), and readline quotes
# what it inserts (-o filenames).
_mosaikor_cli_names()
{
    local dir prefix path name
    dir=$(_mosaikor_cli_directory)
    prefix=$(_mosaikor_cli_unquote "$cur")
    compopt -o filenames 2>/dev/null
    for path in "${dir%/}/$prefix"*; do
        [[ -e $path ]] || continue
        name=${path#"${dir%/}/"}
        if [[ -d $path ]]; then
            COMPREPLY+=("$name/")
        else
            case ${name,,} in
                *.eps | *.ps | *.epsf | *.epsi | *.jpg | *.jpeg | *.jpe | *.png | *.tif | *.tiff | \
                    *.pdf | *.svg | *.svgz) COMPREPLY+=("$name") ;;
            esac
        fi
    done
    # A folder alone: stay in the word, so the next Tab goes into it.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

# The queue names (the first field of each line of --list-printers) that begin with the
# current word, each quoted for the shell.
_mosaikor_cli_queues()
{
    local line name quoted prefix
    prefix=$(_mosaikor_cli_unquote "$cur")
    while IFS= read -r line; do
        name=${line%%[[:space:]]*}
        [[ -n $name && $name == "$prefix"* ]] || continue
        printf -v quoted '%q' "$name"
        COMPREPLY+=("$quoted")
    done < <(command mosaikor-cli --list-printers 2>/dev/null </dev/null)
}

_mosaikor_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local word
    for word in "${words[@]:1:cword-1}"; do
        if [[ $word == -- ]]; then
            _mosaikor_cli_names
            return
        fi
    done

    case $prev in
        -d | --directory)
            _filedir -d
            return
            ;;
        -o | --output | --settings)
            _filedir
            return
            ;;
        -P | --printer)
            _mosaikor_cli_queues
            return
            ;;
        -p | --port)
            COMPREPLY=($(compgen -W '1 2 3 4' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'ps pdf png' -- "$cur"))
            return
            ;;
        --font)
            COMPREPLY=($(compgen -W 'times helvetica courier symbol' -- "$cur"))
            return
            ;;
        --resolution | --jobs | --max-dpi | --rows | --columns | --copies | --paper | \
            --margins | --distance | --font-size)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-d --directory -o --output -p --port -P --printer
            --list-printers --format --resolution --jobs --max-dpi --rows --columns --copies
            --duplex --landscape --paper --margins --distance --font --bold --italic --font-size
            --settings -q --quiet -h --help --version --' -- "$cur"))
        return
    fi
    _mosaikor_cli_names
}
complete -F _mosaikor_cli mosaikor-cli

# ex: filetype=sh
