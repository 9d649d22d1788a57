# bash completion for mp3host
_mp3host() {
    local cur prev words cword
    _init_completion || return

    local commands="export import tag info settings module gui"
    local global="--help --version -y --overwrite -n --no-overwrite -q --quiet -j --jobs --strict --prefs --module"
    local tag="--title --artist --album --year --track --genre --comment"
    local choices="--bitrate --samplerate --hq --no-hq --tag --no-tag $tag"

    case $prev in
        --prefs|--module) _filedir; return ;;
        -j|--jobs|--threads|--port|--year|--track|--start|--length|--channels|--rate|--title|--artist|--album|--comment) return ;;
        --bitrate) COMPREPLY=($(compgen -W "8 16 18 20 24 32 40 48 56 64 80 96 112 128 160 192 224 256 320" -- "$cur")); return ;;
        --samplerate) COMPREPLY=($(compgen -W "8000 11025 12000 16000 22050 24000 32000 44100 48000" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "s16 s24 float" -- "$cur")); return ;;
        --type) COMPREPLY=($(compgen -W "wav flac aiff" -- "$cur")); return ;;
        --genre) return ;;
    esac

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            export|import|tag|info|settings|module|gui) command=${words[i]}; break ;;
            --prefs|--module|-j|--jobs) ((i++)) ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options
        case $command in
            export) options="$choices --threads" ;;
            import) options="--start --length --format --type" ;;
            tag) options="$tag" ;;
            info) options="--json --attributes" ;;
            settings) options="--channels --rate --edit-tag $choices" ;;
            gui) options="--port --no-browser" ;;
        esac
        COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
        return
    fi
    case $command in
        export) _filedir '@(wav|wave|aif|aiff|aifc|flac|ogg|oga|opus|au|caf|w64|mp3)' ;;
        import|tag|info) _filedir '@(mp3|wav|flac|aif|aiff)' ;;
    esac
} && complete -F _mp3host mp3host
