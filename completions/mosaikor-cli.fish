# fish completion for mosaikor-cli: options; the values of --format, --font and --port;
# directories after -d; after -P the queues that "mosaikor-cli --list-printers" lists;
# otherwise the files of every kind the sheet takes (EPS and PostScript, JPEG, PNG and TIFF
# images, PDF files, SVG drawings; extension in any letter case) of the directory that -d names.
# The listings are text, never evaluated, and the queue list comes from the
# mosaikor-cli found on PATH, not from the command word as typed.

# The queue names: the first field of each line.
function __mosaikor_cli_queues
    command mosaikor-cli --list-printers 2>/dev/null </dev/null | string replace -r '\s.*' ''
end

# The files the sheet takes and the folders of the directory given by -d (a leading ~ is the
# home folder).
function __mosaikor_cli_names
    set -l tokens (commandline -opc)
    set -l dir .
    set -l i 2
    while test $i -le (count $tokens)
        switch $tokens[$i]
            case --
                break
            case -d --directory
                set i (math $i + 1)
                test $i -le (count $tokens); and set dir $tokens[$i]
            case '--directory=*'
                set dir (string replace -- --directory= '' $tokens[$i])
            case '-d?*'
                set dir (string sub -s 3 -- $tokens[$i])
        end
        set i (math $i + 1)
    end
    set dir (string replace -r '^~(?=/|$)' -- $HOME $dir)
    test -n "$dir"; or set dir .
    set dir (string replace -r '/$' '' -- $dir)
    set -l prefix (commandline -ct)
    for path in $dir/$prefix*
        set -l name (string sub -s (math (string length -- $dir) + 2) -- $path)
        if test -d $path
            echo $name/
        else if string match -qir '\.(eps|ps|epsf|epsi|jpg|jpeg|jpe|png|tif|tiff|pdf|svg|svgz)$' -- $name
            echo $name
        end
    end
end

complete -c mosaikor-cli -f
complete -c mosaikor-cli -s d -l directory -x -a '(__fish_complete_directories (commandline -ct))' -d 'Verzeichnis der Dateien'
complete -c mosaikor-cli -s o -l output -r -F -d 'in DATEI schreiben, "-" Standardausgabe'
complete -c mosaikor-cli -s p -l port -x -a '1 2 3 4' -d 'an die Druckerschnittstelle LPTN schreiben'
complete -c mosaikor-cli -s P -l printer -x -a '(__mosaikor_cli_queues)' -d 'an eine Warteschlange senden'
complete -c mosaikor-cli -l list-printers -d 'die Warteschlangen zeigen'
complete -c mosaikor-cli -l format -x -a 'ps pdf png' -d 'Format der Ausgabedatei'
complete -c mosaikor-cli -l resolution -x -d 'Auflösung der PNG-Seiten'
complete -c mosaikor-cli -l jobs -x -d 'Ghostscript-Prozesse für PDF und PNG'
complete -c mosaikor-cli -l max-dpi -x -d 'Bilder über dieser Auflösung neu abtasten'
complete -c mosaikor-cli -l rows -x -d 'Reihen je Seite'
complete -c mosaikor-cli -l columns -x -d 'Spalten je Seite'
complete -c mosaikor-cli -l copies -x -d 'Anzahl der Kopien'
complete -c mosaikor-cli -l duplex -d 'beidseitig drucken'
complete -c mosaikor-cli -l landscape -d Querformat
complete -c mosaikor-cli -l paper -x -d 'Papier im Hochformat in cm, BxH'
complete -c mosaikor-cli -l margins -x -d 'Ränder L,O,R,U in cm'
complete -c mosaikor-cli -l distance -x -d 'Abstand zwischen den Bildern in cm'
complete -c mosaikor-cli -l font -x -a 'times helvetica courier symbol' -d 'Schrift der Beschriftung'
complete -c mosaikor-cli -l bold -d 'fette Beschriftung'
complete -c mosaikor-cli -l italic -d 'kursive Beschriftung'
complete -c mosaikor-cli -l font-size -x -d 'Schriftgröße in Punkt'
complete -c mosaikor-cli -l settings -r -F -d 'Einstellungsdatei des Fensters'
complete -c mosaikor-cli -s q -l quiet -d 'keine Fortschrittsanzeige'
complete -c mosaikor-cli -s h -l help -d 'die Hilfe'
complete -c mosaikor-cli -l version -d 'die Version'
complete -c mosaikor-cli -a '(__mosaikor_cli_names)'
